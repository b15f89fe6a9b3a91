// The built-in images and their textures.
#pragma once

#include <cstdint>

#include "shell/program.h"

namespace cw {

// The 43 embedded PNG streams in catalogue order: the atlas, then slots 0-41.
inline constexpr int kEmbeddedImageCount = 43;
const ImageData* embedded_images();

void setup_image_catalogue(Program& p);
// The slots of the image table that may be walked: the table is made by
// start-up, and one of another size is walked only as far as it goes, so a
// short one is never indexed past its end.
int table_size(const Program& p);
void ensure_textures(Program& p);
void release_image_texture(Program& p, int slot);
void release_all_textures(Program& p);
void set_image_draw(Program& p, int slot, float src_x, float src_y, float src_w, float src_h,
                    float dst_x, float dst_y, float dst_w, float dst_h, std::uint32_t colour,
                    int blend_mode);
// Decodes the PNG stream into a new texture registered under `number` on the
// open display's device; the zero handle on failure.
TextureHandle create_texture(Program& p, int number, const ImageData& image, bool alpha);
void free_texture(Program& p, int number);

}  // namespace cw
