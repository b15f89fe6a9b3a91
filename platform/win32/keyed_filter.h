// Filtering a colour-keyed texture texel by texel, ahead of the device.
//
// Direct3D 7 keys texels: a texel of the key colour is not drawn. A device
// that keys after filtering (Wine's compares the filtered sample with the
// key) lets the key colour bleed wherever a filtered sample mixes keyed and
// unkeyed texels, which is wherever a small window shrinks the art. So
// where a keyed texture is filtered, the win32 device has the software
// device sample the quad (the key decided on the texel that point sampling
// would take, keyed neighbours replaced by it), and draws that picture with
// point sampling, one texel per pixel: the device then only multiplies by
// the vertex colour and blends, where it agrees with the software device to
// the bit. Plain C++, so that it is tested where the rest of the backend
// cannot be.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/device.h"
#include "platform/soft/fixed_function.h"
#include "platform/soft/software_device.h"

namespace cw {

// What a keyed, filtered quad shows, pixel by pixel.
struct KeyedQuadPicture {
    fixed_function::PixelRect pixels{};  // the pixels the quad covers, half-open
    int width = 0, height = 0;           // of that rectangle
    // width * height texels 0x00RRGGBB, top row first, and whether each is
    // drawn (0: a keyed texel or a pixel the quad does not cover).
    std::vector<std::uint32_t> texels;
    std::vector<std::uint8_t> drawn;
};

// How a draw of a keyed texture is to be made.
enum class KeyedQuad {
    other,     // not the renderer's quad of a keyed texture: as it is
    point,     // point-sampled at its scale: by the device with both filters point
    filtered,  // filtered at its scale: from the picture
};

class KeyedFilter {
public:
    KeyedFilter();
    ~KeyedFilter();
    KeyedFilter(const KeyedFilter&) = delete;
    KeyedFilter& operator=(const KeyedFilter&) = delete;

    // What the renderer's quad `v` (six vertices) with `texture` on stage 0,
    // under `states` and `viewport` on a target of the given size, is; for a
    // filtered one `out` is what it shows. Whether a quad is magnified or
    // minified is the software device's decision, made here, never the
    // device's own: its level of detail, worked out otherwise, may take a
    // quad at about one texel a pixel for minified and filter it.
    KeyedQuad sample(const fixed_function::DeviceStates& states, const Viewport& viewport,
                int target_width, int target_height,
                const std::shared_ptr<const SoftwareTexture>& texture, const ScreenVertex* v,
                KeyedQuadPicture& out);

    // The six vertices that draw `picture` from a texture of texture_width by
    // texture_height whose top-left texels hold it, point-sampled at texel
    // centres, one texel per pixel, in `diffuse`.
    static void picture_quad(const KeyedQuadPicture& picture, int texture_width,
                             int texture_height, std::uint32_t diffuse, ScreenVertex* out);

private:
    void draw(const ScreenVertex* v, std::uint32_t* pixels, std::uint32_t fill,
              const fixed_function::PixelRect& rect);

    std::unique_ptr<SoftwareDevice> device_;
    std::vector<std::uint32_t> pixels_;  // the sampling's target
    std::vector<fixed_function::AxisTap> columns_, rows_;
    int width_ = 0, height_ = 0;
};

}  // namespace cw
