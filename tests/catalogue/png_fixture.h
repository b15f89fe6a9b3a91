// Small PNG tools for the texture tests: an encoder for fixtures of every
// colour type, chunk surgery for damaged copies, and a reference decode
// through libpng's own expansion to compare the texture pixels with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cw::test {

struct PngColour {
    std::uint8_t r, g, b;
};

struct PngSpec {
    int width = 0, height = 0;
    int colour_type = 0;  // PNG_COLOR_TYPE_*
    int bit_depth = 8;
    bool interlaced = false;
    std::vector<PngColour> palette;
    std::vector<std::uint8_t> trns;  // palette alpha, when not empty
    // One entry per sample, row after row, each in 0 .. 2^bit_depth - 1.
    std::vector<std::uint16_t> samples;
};

std::vector<std::uint8_t> encode_png(const PngSpec& spec);

struct PngChunk {
    std::size_t offset;  // of the length field
    std::uint32_t length;
    std::string type;
};
std::vector<PngChunk> png_chunks(const std::vector<std::uint8_t>& png);
const PngChunk* find_chunk(const std::vector<PngChunk>& chunks, const std::string& type);
// Recomputes the CRC of a chunk after its data was changed.
void fix_crc(std::vector<std::uint8_t>& png, const PngChunk& chunk);
void put_be32(std::uint8_t* at, std::uint32_t value);

// Rows of 8-bit B G R, or B G R A for images with alpha or transparency.
struct ReferenceImage {
    bool ok = false;
    int width = 0, height = 0, channels = 0;
    std::vector<std::uint8_t> pixels;
};
ReferenceImage reference_decode(const std::uint8_t* bytes, std::size_t size);

}  // namespace cw::test
