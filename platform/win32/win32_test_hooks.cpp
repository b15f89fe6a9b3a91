// Test-only switches of the win32 platform, read from the environment:
//
//   CHROMAWEAVE_TEST_SEED=N            the art's seed is N instead of the clock's
//   CHROMAWEAVE_TEST_CAPTURE=file.bmp  write the back buffer after a rendered frame,
//   CHROMAWEAVE_TEST_CAPTURE_STEP=S    the S-th (default 1), then close the program
//   CHROMAWEAVE_TEST_VIRTUAL_CLOCK=1   the millisecond clock starts at 0 and moves
//                                      only by the program's own sleeps
//
// They let a test compare the real Direct3D device's picture with the
// software device's for the same seed and step. Unset, nothing changes.
#include <cstdlib>
#include <vector>

#include "platform/win32/win32_device.h"
#include "platform/win32/win32_platform.h"

namespace cw {

namespace {

std::string environment(const char* name) {
    char buffer[1024];
    const DWORD length = GetEnvironmentVariableA(name, buffer, sizeof buffer);
    if (length == 0 || length >= sizeof buffer) return {};
    return std::string(buffer, length);
}

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// The back buffer as a 24-bit BMP file.
bool write_back_buffer_bmp(Device* device, const std::string& path) {
    std::vector<std::uint32_t> pixels;
    int width = 0, height = 0;
    if (device == nullptr || !device->read_back(pixels, width, height)) return false;
    const int row_size = (width * 3 + 3) & ~3;

    std::vector<std::uint8_t> out;
    out.reserve(54 + static_cast<std::size_t>(row_size) * static_cast<std::size_t>(height));
    out.push_back('B');
    out.push_back('M');
    put32(out, static_cast<std::uint32_t>(54 + row_size * height));
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(width));
    put32(out, static_cast<std::uint32_t>(height));
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);
    put32(out, static_cast<std::uint32_t>(row_size * height));
    put32(out, 2835);
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    // Bottom-up rows of B, G, R.
    for (int y = height - 1; y >= 0; --y) {
        const std::uint32_t* row = pixels.data() + static_cast<std::ptrdiff_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            out.push_back(static_cast<std::uint8_t>(row[x]));
            out.push_back(static_cast<std::uint8_t>(row[x] >> 8));
            out.push_back(static_cast<std::uint8_t>(row[x] >> 16));
        }
        for (int pad = width * 3; pad < row_size; ++pad) out.push_back(0);
    }

    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD wrote = 0;
    const bool ok = WriteFile(file, out.data(), static_cast<DWORD>(out.size()), &wrote, nullptr) &&
                    wrote == out.size();
    CloseHandle(file);
    return ok;
}

}  // namespace

void Win32Platform::read_test_hooks() {
    hooks_ = Win32TestHooks{};
    const std::string seed = environment("CHROMAWEAVE_TEST_SEED");
    if (!seed.empty()) {
        char* end = nullptr;
        const unsigned long long value = std::strtoull(seed.c_str(), &end, 10);
        if (end != nullptr && *end == '\0') {
            hooks_.fixed_seed = true;
            hooks_.seed = value;
        }
    }
    hooks_.virtual_clock = environment("CHROMAWEAVE_TEST_VIRTUAL_CLOCK") == "1";
    hooks_.capture_path = environment("CHROMAWEAVE_TEST_CAPTURE");
    const std::string step = environment("CHROMAWEAVE_TEST_CAPTURE_STEP");
    hooks_.capture_step = step.empty() ? 1 : std::atoi(step.c_str());
    if (hooks_.capture_step < 1) hooks_.capture_step = 1;
}

void Win32Platform::note_render() {
    // The renderer clears the back buffer once at the start of every frame
    // it draws, always with a device; the clears of a full-screen open come
    // before there is one.
    if (hooks_.capture_path.empty() || !device_ || !device_->exists()) return;
    if (++hooks_.renders_seen == hooks_.capture_step) hooks_.capture_pending = true;
}

void Win32Platform::capture_back_buffer() {
    // Called as a frame is about to be shown: the back buffer then holds the
    // whole of the last rendered frame.
    if (!hooks_.capture_pending) return;
    hooks_.capture_pending = false;
    write_back_buffer_bmp(device_.get(), hooks_.capture_path);
    hooks_.capture_path.clear();
    if (display_ == DisplayKind::fullscreen) {
        display_close();
        end_services();
        ExitProcess(0);
    }
    // In a window the program ends the ordinary way, as if the close box
    // had been clicked.
    close_requested_ = true;
}

}  // namespace cw
