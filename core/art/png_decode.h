// Turning an embedded PNG stream into a texture surface of the platform.
//
// The decode is core code shared by every backend; only the surface belongs
// to the backend. Pixels go straight from libpng's rows into the locked
// surface, converted into whatever pixel format the surface reports
// (png_pixels.*); a plain palette image's data is inflated and unfiltered
// without libpng where it is well formed (png_image_data.*).
#pragma once

#include <cstdint>

#include "art/catalogue_state.h"
#include "platform/device.h"

namespace cw::png {

// Images larger than this on either side are refused before anything is
// allocated: the program's largest image is 1024 pixels across.
inline constexpr int kMaxImageSide = 16384;

// Decodes `image` and creates, fills and (without alpha) colour-keys a texture
// registered under `number` on `device`. The zero handle on any failure,
// with nothing left registered.
TextureHandle decode_to_texture(Device& device, int number, const ImageData& image, bool alpha,
                                std::uint32_t colour_key_rgb);

}  // namespace cw::png
