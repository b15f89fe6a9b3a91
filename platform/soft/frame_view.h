// A read-only view of a 32-bit frame: 0x00RRGGBB per pixel, rows top down.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cw {

struct FrameView {
    const std::uint32_t* pixels;
    int width;
    int height;
    int pitch;  // in pixels

    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::ptrdiff_t>(y) * pitch + x] & 0x00FFFFFFu;
    }
};

}  // namespace cw
