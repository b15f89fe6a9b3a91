// The built-in images and their textures.
#pragma once

#include <cstdint>

#include "shell/program.h"

namespace cw {

// The 43 embedded PNG streams in catalogue order: the atlas, then slots 0-41.
inline constexpr int kEmbeddedImageCount = 43;
const ImageData* embedded_images();

void setup_image_catalogue(Program& p);
void ensure_textures(Program& p);
void release_image_texture(Program& p, int slot);
void release_all_textures(Program& p);
void set_image_draw(Program& p, int slot, float src_x, float src_y, float src_w, float src_h,
                    float dst_x, float dst_y, float dst_w, float dst_h, std::uint32_t colour,
                    int blend_mode);
// Decodes the PNG stream into a new texture registered under `number`; null on failure.
TextureHandle create_texture(Program& p, int number, const ImageData& image, bool alpha);
void free_texture(Program& p, int number);

}  // namespace cw
