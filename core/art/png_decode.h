// Turning an embedded PNG stream into a texture surface of the platform.
//
// The decode is core code shared by every backend; only the surface belongs
// to the backend. Pixels go straight from libpng's rows into the locked
// surface, converted into whatever pixel format the surface reports.
#pragma once

#include <cstdint>

#include "art/catalogue_state.h"
#include "platform/device.h"
#include "platform/pixel_format.h"

namespace cw::png {

// Images larger than this on either side are refused before anything is
// allocated: the program's largest image is 1024 pixels across.
inline constexpr int kMaxImageSide = 16384;

struct PixelPacker {
    ChannelField red, green, blue, alpha;
    int bytes;  // 2, 3 or 4 per pixel

    // Packs 8-bit channels into the format's pixel value (top bits of each).
    std::uint32_t pack(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) const;
};

// The packer for a surface format; false for depths other than 16, 24, 32.
bool make_packer(const PixelFormat& format, PixelPacker& out);

// Decodes `image` and creates, fills and (without alpha) colour-keys a texture
// registered under `number` on `device`. The zero handle on any failure,
// with nothing left registered.
TextureHandle decode_to_texture(Device& device, int number, const ImageData& image, bool alpha,
                                std::uint32_t colour_key_rgb);

}  // namespace cw::png
