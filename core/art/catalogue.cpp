/*
 * Keeps the table that ties each embedded image to a texture and to its next draw. Setup points
 * the slots at their images; after that a slot's wanted flag asks for a texture, ensure_textures
 * creates the missing ones, and set_image_draw stores the rectangles, colour and blend mode for a
 * draw made elsewhere. Texture numbers are the slot plus kSlotTextureBase, so a release needs only
 * the slot.
 */
#include "art/catalogue.h"

#include <cstddef>

#include "art/png_decode.h"
#include "shell/display.h"

namespace cw {

int table_size(const Program& p) {
    auto size = static_cast<int>(p.catalogue.image_table.size());
    return size < kImageTableSize ? size : kImageTableSize;
}

namespace {

bool valid_slot(const Program& p, int slot) { return slot >= 0 && slot < table_size(p); }

}  // namespace

void setup_image_catalogue(Program& p) {
    CatalogueState& c = p.catalogue;
    // Only ever grows the table; entries past kImageTableSize stay but table_size never reaches
    // them.
    if (c.image_table.size() < static_cast<std::size_t>(kImageTableSize))
        c.image_table.resize(kImageTableSize, ImageSlot{});
    const ImageData* images = embedded_images();
    c.atlas_image = &images[0];
    // Image 0 is the atlas, so each slot takes the image one further on: slot 0 gets images[1],
    // slot 41 gets images[42].
    for (int slot = 0; slot + 1 < kEmbeddedImageCount; ++slot)
        c.image_table[static_cast<std::size_t>(slot)].image_data = &images[slot + 1];
    // 43 images less the atlas fill 42 slots, so the last index is 41.
    c.last_image_index = kEmbeddedImageCount - 2;
    for (int slot = 0; slot <= c.last_image_index; ++slot) {
        ImageSlot& s = c.image_table[static_cast<std::size_t>(slot)];
        s.loaded = 0;
        s.wanted = 0;
    }
}

void ensure_textures(Program& p) {
    // Stands in for a slot without an image; the decoder answers null bytes with kNoTexture.
    static constexpr ImageData kNoImage{nullptr, 0};
    int slots = table_size(p);
    for (int slot = 0; slot < slots; ++slot) {
        ImageSlot& s = p.catalogue.image_table[static_cast<std::size_t>(slot)];
        if (s.wanted == 0 || s.loaded != 0) continue;
        // A failed creation still counts as loaded: it is not tried again
        // until the slot is released, and the slot is drawn untextured.
        s.texture = create_texture(p, kSlotTextureBase + slot,
                                   s.image_data != nullptr ? *s.image_data : kNoImage, false);
        s.loaded = 1;
    }
}

void release_image_texture(Program& p, int slot) {
    if (!valid_slot(p, slot)) return;
    free_texture(p, kSlotTextureBase + slot);
    ImageSlot& s = p.catalogue.image_table[static_cast<std::size_t>(slot)];
    s.texture = kNoTexture;
    s.draw_pending = 0;
    // Clearing wanted too keeps ensure_textures from recreating the texture, unlike after
    // release_all_textures.
    s.wanted = 0;
    s.loaded = 0;
}

void release_all_textures(Program& p) {
    free_texture(p, kAtlasTextureNumber);
    int slots = table_size(p);
    for (int slot = 0; slot < slots; ++slot) {
        ImageSlot& s = p.catalogue.image_table[static_cast<std::size_t>(slot)];
        if (s.wanted == 0 || s.loaded == 0) continue;
        free_texture(p, kSlotTextureBase + slot);
        // Still wanted: the next rendered frame creates it again. The stale
        // handle is overwritten by that creation before anything draws it.
        s.loaded = 0;
    }
}

void set_image_draw(Program& p, int slot, float src_x, float src_y, float src_w, float src_h,
                    float dst_x, float dst_y, float dst_w, float dst_h, std::uint32_t colour,
                    int blend_mode) {
    if (!valid_slot(p, slot)) return;
    ImageSlot& s = p.catalogue.image_table[static_cast<std::size_t>(slot)];
    s.src_x = src_x;
    s.src_y = src_y;
    s.src_w = src_w;
    s.src_h = src_h;
    s.dst_x = dst_x;
    s.dst_y = dst_y;
    s.dst_w = dst_w;
    s.dst_h = dst_h;
    s.colour = colour;
    s.blend_mode = blend_mode;
    // A slot holds one pending draw: a second call before it is drawn replaces the first.
    s.draw_pending = 1;
}

TextureHandle create_texture(Program& p, int number, const ImageData& image, bool alpha) {
    return png::decode_to_texture(display_device(p), number, image, alpha, kTransparentColour);
}

void free_texture(Program& p, int number) { display_device(p).texture_free(number); }

}  // namespace cw
