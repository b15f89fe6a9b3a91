// A window that another program draws into, as a screen saver makes one for
// its hack: host_window WIDTH HEIGHT creates a black window of that size,
// prints its id (0x...) and then reads commands from standard input, one a
// line: "resize W H" resizes the window; the end of the input ends it.
// host_window WIDTH HEIGHT input-only makes an InputOnly window instead, one
// that takes no drawing.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const bool input_only = argc == 4 && std::strcmp(argv[3], "input-only") == 0;
    if (argc != 3 && !input_only) {
        std::fprintf(stderr, "usage: host_window WIDTH HEIGHT [input-only]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "host_window: no display\n");
        return 2;
    }
    const int screen = DefaultScreen(display);
    const unsigned width = static_cast<unsigned>(std::atoi(argv[1]));
    const unsigned height = static_cast<unsigned>(std::atoi(argv[2]));
    XSetWindowAttributes none{};
    const Window window =
        input_only ? XCreateWindow(display, RootWindow(display, screen), 10, 10, width, height, 0,
                                   0, InputOnly, CopyFromParent, 0, &none)
                   : XCreateSimpleWindow(display, RootWindow(display, screen), 10, 10, width,
                                         height, 0, BlackPixel(display, screen),
                                         BlackPixel(display, screen));
    XStoreName(display, window, "host_window");
    XMapWindow(display, window);
    XSync(display, False);
    std::printf("0x%lx\n", window);
    std::fflush(stdout);
    char line[128];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
        unsigned w = 0, h = 0;
        if (std::sscanf(line, "resize %u %u", &w, &h) == 2 && w > 0 && h > 0) {
            XResizeWindow(display, window, w, h);
            XSync(display, False);
            std::printf("resized\n");
            std::fflush(stdout);
        }
    }
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return 0;
}
