// Decoded PNG rows into a texture surface's own pixels: the channels packed
// by the surface's masks, palette indices mapped through a table of the
// surface's pixel values, rows of B G R A copied where the surface already
// stores them that way.
#pragma once

#include <cstdint>

#include "platform/pixel_format.h"

namespace cw::png {

struct PixelPacker {
    ChannelField red, green, blue, alpha;
    int bytes;  // 2, 3 or 4 per pixel

    // Packs 8-bit channels into the format's pixel value (top bits of each).
    std::uint32_t pack(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) const;
};

// The packer for a surface format; false for depths other than 16, 24, 32.
bool make_packer(const PixelFormat& format, PixelPacker& out);

struct PaletteColour {
    std::uint8_t red, green, blue;
};

// How the rows of one image reach one surface, chosen once per image.
struct RowConverter {
    enum class Kind : std::uint8_t {
        palette,  // packed indices of `bit_depth` bits, through `table`
        bgr,      // B G R (A) bytes of `channels` per pixel, packed one by one
        bgra,     // B G R A bytes into a surface that stores them so: copied
    };
    Kind kind;
    PixelPacker packer;
    int bit_depth;             // palette
    int channels;              // bgr: 3 or 4
    bool use_alpha;            // bgr: the image's alpha goes into the surface
    bool keep_alpha_byte;      // bgra: the fourth byte is kept, else cleared
    std::uint32_t table[256];  // palette index -> surface pixel
    // For 4-bit images: one byte of two indices -> both pixels, in surface
    // byte order, so a byte costs one load and one store.
    std::uint64_t pairs[256];
};

// Fills the palette tables; indices past the palette's end show black, as
// libpng's own expansion does.
void set_palette(RowConverter& converter, const PaletteColour* palette, int count);

// One decoded row of `width` pixels into the surface row at `dst`.
void convert_row(const RowConverter& converter, const unsigned char* src, unsigned char* dst,
                 int width);

}  // namespace cw::png
