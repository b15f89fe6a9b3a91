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

#include "platform/win32/win32_platform.h"

namespace cw {

namespace {

std::string environment(const char* name) {
    char buffer[1024];
    const DWORD length = GetEnvironmentVariableA(name, buffer, sizeof buffer);
    if (length == 0 || length >= sizeof buffer) return {};
    return std::string(buffer, length);
}

// One 8-bit channel out of a packed pixel.
std::uint8_t channel(std::uint32_t pixel, std::uint32_t mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0) ++shift;
    int bits = 0;
    while (shift + bits < 32 && ((mask >> (shift + bits)) & 1u) != 0) ++bits;
    std::uint32_t value = (pixel & mask) >> shift;
    if (bits >= 8) return static_cast<std::uint8_t>(value >> (bits - 8));
    // Widen by repeating the top bits, as a display does.
    value <<= 8 - bits;
    return static_cast<std::uint8_t>(value | (value >> bits));
}

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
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
    if (hooks_.capture_path.empty() || device_ == nullptr) return;
    if (++hooks_.renders_seen == hooks_.capture_step) hooks_.capture_pending = true;
}

void Win32Platform::capture_back_buffer() {
    // Called as a frame is about to be shown: the back buffer then holds the
    // whole of the last rendered frame.
    if (!hooks_.capture_pending) return;
    hooks_.capture_pending = false;
    write_back_buffer_bmp(hooks_.capture_path);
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

bool Win32Platform::write_back_buffer_bmp(const std::string& path) {
    if (back_ == nullptr) return false;
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    if (FAILED(back_->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr))) return false;
    const int width = static_cast<int>(desc.dwWidth);
    const int height = static_cast<int>(desc.dwHeight);
    const DDPIXELFORMAT& pf = desc.ddpfPixelFormat;
    const int bytes = static_cast<int>(pf.dwRGBBitCount / 8);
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
        const auto* row = static_cast<const std::uint8_t*>(desc.lpSurface) +
                          static_cast<std::ptrdiff_t>(y) * desc.lPitch;
        for (int x = 0; x < width; ++x) {
            std::uint32_t pixel = 0;
            for (int b = 0; b < bytes && b < 4; ++b)
                pixel |= static_cast<std::uint32_t>(row[x * bytes + b]) << (8 * b);
            out.push_back(channel(pixel, pf.dwBBitMask));
            out.push_back(channel(pixel, pf.dwGBitMask));
            out.push_back(channel(pixel, pf.dwRBitMask));
        }
        for (int pad = width * 3; pad < row_size; ++pad) out.push_back(0);
    }
    back_->Unlock(nullptr);

    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD wrote = 0;
    const bool ok = WriteFile(file, out.data(), static_cast<DWORD>(out.size()), &wrote, nullptr) &&
                    wrote == out.size();
    CloseHandle(file);
    return ok;
}

}  // namespace cw
