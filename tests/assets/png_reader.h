// Decodes a PNG file with libpng into what the asset tests look at: the
// header facts, the palette and one byte (index) or four (RGBA) per pixel.
#pragma once

#include <png.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "art/png_memory_reader.h"

namespace cw_test {

// What decode_png returns. The other fields mean something only when ok is true; a failed decode
// leaves them all at these defaults.
struct Decoded {
    bool ok = false;
    unsigned width = 0, height = 0;
    int colour_type = -1, bit_depth = 0;
    bool has_trns = false;
    std::vector<std::array<unsigned char, 3>> palette;
    std::vector<unsigned char> pixels;  // indices for colour type 3, RGBA for 6
    unsigned channels = 0;
};

// A file that cannot be opened gives an empty vector, not an error, and decode_png then reports it
// as not ok.
inline std::vector<unsigned char> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline Decoded decode_png(const std::vector<unsigned char>& bytes) {
    Decoded d;
    // The length is tested first because the signature check reads eight bytes.
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return d;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    cw::png::MemoryReader source{bytes.data(), bytes.size(), 0};
    std::vector<png_bytep> rows;
    // libpng reports errors by jumping back here. Returning a new Decoded keeps half-read fields
    // from reaching the caller.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Decoded{};
    }
    cw::png::read_png_from(png, source);
    png_read_info(png, info);
    // These are read before any transformation is set, so a 4-bit palette image still reports
    // depth 4.
    d.width = png_get_image_width(png, info);
    d.height = png_get_image_height(png, info);
    d.colour_type = png_get_color_type(png, info);
    d.bit_depth = png_get_bit_depth(png, info);
    d.has_trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (d.colour_type == PNG_COLOR_TYPE_PALETTE) {
        png_colorp colours = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &colours, &count);
        for (int i = 0; i < count; ++i)
            d.palette.push_back({colours[i].red, colours[i].green, colours[i].blue});
        png_set_packing(png);  // one index a byte
        d.channels = 1;
    } else {
        // Together these turn every non-palette image into 8-bit RGBA, giving opaque alpha to one
        // that has none, which is what makes four channels right.
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        d.channels = 4;
    }
    // Has to follow the transformations and come before the rows are read, so that libpng delivers
    // rows of the transformed size.
    png_read_update_info(png, info);
    d.pixels.assign(static_cast<std::size_t>(d.width) * d.height * d.channels, 0);
    // The row pointers lead into d.pixels, which must not be resized from here until the image is
    // read.
    for (unsigned y = 0; y < d.height; ++y)
        rows.push_back(d.pixels.data() + static_cast<std::size_t>(y) * d.width * d.channels);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    // Set last, so an error raised while reading the closing chunks also counts as a failure.
    d.ok = true;
    return d;
}

inline Decoded decode_png_file(const std::string& path) { return decode_png(read_bytes(path)); }

}  // namespace cw_test
