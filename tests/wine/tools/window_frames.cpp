// Waits until a window's picture has changed a given number of times:
//
//   cw-window-frames WINDOW-ID CHANGES SECONDS
//
// The program under test presents a new picture every step, and a step
// reads its input before it renders: two changes seen after an event mean
// that at least one whole step ran after it. Tests wait on that instead of
// sleeping for a time a loaded machine may not keep to.
//
// Ends with 0 after CHANGES changes, 1 when SECONDS pass first, 3 when the
// window is gone or hidden (the program ended, or a switch between window
// and full screen replaced it: Wine keeps the full screen's window hidden
// for the next switch), 2 on bad use.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

bool x_failed = false;

int note_error(Display*, XErrorEvent*) {
    x_failed = true;
    return 0;
}

enum class Look { picture, none, gone };

// FNV-1a over the rows the server sent.
Look picture_hash(Display* display, Window window, std::uint64_t& hash) {
    XWindowAttributes attributes{};
    x_failed = false;
    if (XGetWindowAttributes(display, window, &attributes) == 0 || x_failed) return Look::gone;
    if (attributes.map_state != IsViewable) return Look::gone;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    XSync(display, False);
    if (image == nullptr || x_failed) {
        if (image != nullptr) XDestroyImage(image);
        return Look::none;
    }
    // Eight bytes at a time: a full screen is 5 MB a look, and the machine
    // is shared with the program being watched.
    std::uint64_t h = 14695981039346656037ull;
    const auto* bytes = reinterpret_cast<const unsigned char*>(image->data);
    const std::size_t row_bytes = static_cast<std::size_t>(image->width) * (image->bits_per_pixel / 8);
    for (int y = 0; y < image->height; ++y) {
        const unsigned char* row = bytes + static_cast<std::size_t>(y) * image->bytes_per_line;
        std::size_t i = 0;
        for (; i + 8 <= row_bytes; i += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, row + i, 8);
            h = (h ^ word) * 1099511628211ull;
        }
        for (; i < row_bytes; ++i) h = (h ^ row[i]) * 1099511628211ull;
    }
    XDestroyImage(image);
    hash = h;
    return Look::picture;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: cw-window-frames WINDOW-ID CHANGES SECONDS\n");
        return 2;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const long wanted = std::strtol(argv[2], nullptr, 10);
    const double seconds = std::strtod(argv[3], nullptr);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "cw-window-frames: no display\n");
        return 2;
    }
    XSetErrorHandler(&note_error);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::uint64_t last = 0;
    bool have_last = false;
    long changes = 0;
    while (changes < wanted) {
        if (std::chrono::steady_clock::now() >= deadline) {
            std::fprintf(stderr, "cw-window-frames: %ld of %ld changes in %g s\n", changes, wanted,
                         seconds);
            return 1;
        }
        std::uint64_t now = 0;
        const Look look = picture_hash(display, window, now);
        if (look == Look::gone) return 3;
        if (look == Look::picture) {
            if (have_last && now != last) ++changes;
            last = now;
            have_last = true;
        }
        // A step is 16 ms; looking more often than that only takes the CPU
        // from the program.
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    XCloseDisplay(display);
    return 0;
}
