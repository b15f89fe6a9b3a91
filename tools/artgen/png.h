// Minimal PNG writer. We write the chunks ourselves so the bytes depend on
// nothing but the pixels and zlib's compressor at a fixed level: no
// timestamps, no text chunks, no gamma guesses.
#pragma once

#include <string>
#include <vector>

#include "common.h"

namespace artgen {

// Colour type 3, bit depth 4: one row filter byte (none) per row, two pixels
// a byte, high nibble first. Palettes of up to 16 entries.
std::vector<u8> encode_indexed4(const Image& image);
// Colour type 2 (8-bit RGB) or 6 (8-bit RGBA) from packed pixels.
std::vector<u8> encode_rgb(int width, int height, const std::vector<u8>& rgb);
std::vector<u8> encode_rgba(int width, int height, const std::vector<u8>& rgba);

bool write_file(const std::string& path, const std::vector<u8>& bytes);

}  // namespace artgen
