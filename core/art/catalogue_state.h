// State owned by the image catalogue: the image table and the atlas.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace cw {

// One embedded PNG stream.
struct ImageData {
    const std::uint8_t* bytes;
    std::size_t size;
};

struct ImageSlot {
    const ImageData* image_data;  // none for empty slots
    std::int32_t loaded;
    std::int32_t wanted;
    TextureHandle texture;
    std::int32_t draw_pending;
    float src_x, src_y, src_w, src_h;
    float dst_x, dst_y, dst_w, dst_h;
    std::uint32_t colour;
    std::int32_t blend_mode;
};

inline constexpr int kImageTableSize = 65;
inline constexpr int kAtlasTextureNumber = 1;
inline constexpr int kSlotTextureBase = 128;
// The images' transparent colour (magenta): the textures and the device
// key it out.
inline constexpr std::uint32_t kTransparentColour = 0xFF00FF;

struct CatalogueState {
    std::vector<ImageSlot> image_table;  // 65 slots once created
    std::int32_t last_image_index;
    const ImageData* atlas_image;
    TextureHandle atlas_texture;
};

}  // namespace cw
