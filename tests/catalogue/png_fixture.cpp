/*
 * Encodes a described image to PNG bytes in memory, edits the chunks of such a stream, and decodes
 * one through libpng for comparison. Encoding packs the samples into rows first, then hands row
 * pointers to libpng, whose output callback appends to a vector. Both directions share the same
 * error handling: an error jumps back into the helper that called libpng, which returns false, and
 * the outer function then destroys the libpng structs on success and failure alike.
 */
#include "png_fixture.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>

#include "art/png_memory_reader.h"

namespace cw::test {

namespace {

struct Sink {
    std::vector<std::uint8_t>* out;
};

// libpng hands its output over in pieces of any size, so each is appended and the stream grows in
// order. The vector behind the sink must outlive the write struct's last output call.
void write_to_vector(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
    sink->out->insert(sink->out->end(), data, data + length);
}
void flush_nothing(png_structp) {}

int channels_of(int colour_type) {
    switch (colour_type) {
        case PNG_COLOR_TYPE_GRAY: return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        case PNG_COLOR_TYPE_RGB: return 3;
        case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
        // A palette image lands here: it stores one index per pixel, whatever its palette holds.
        default: return 1;
    }
}

// Packs one image row of samples at the bit depth, big-endian as PNG stores them.
std::vector<std::uint8_t> pack_row(const std::uint16_t* samples, int count, int depth) {
    std::vector<std::uint8_t> row;
    if (depth == 16) {
        for (int i = 0; i < count; ++i) {
            row.push_back(static_cast<std::uint8_t>(samples[i] >> 8));
            row.push_back(static_cast<std::uint8_t>(samples[i]));
        }
        return row;
    }
    // Rounds up to whole bytes: 13 samples of 4 bits are 52 bits, so 7 bytes. The zero fill
    // matters because the loop below only ORs bits in, and it leaves the spare bits at the row's
    // end 0.
    row.assign(static_cast<std::size_t>((count * depth + 7) / 8), 0);
    for (int i = 0; i < count; ++i) {
        int bit = i * depth;
        // The leftmost sample takes the highest bits. At depth 4, sample 0 shifts by 4 into the
        // high half of byte 0, and sample 1 (bit 4) shifts by 0 into the low half.
        row[static_cast<std::size_t>(bit / 8)] |=
            static_cast<std::uint8_t>(samples[i] << (8 - depth - bit % 8));
    }
    return row;
}

bool encode_into(const PngSpec& spec, png_structp png, png_infop info,
                 std::vector<png_bytep>& rows, Sink& sink) {
    // Must come before the other libpng calls: quiet_error jumps here with 1, which turns any
    // error into a false result.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, &sink, write_to_vector, flush_nothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(spec.width),
                 static_cast<png_uint_32>(spec.height), spec.bit_depth, spec.colour_type,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!spec.palette.empty()) {
        std::vector<png_color> palette;
        for (const auto& c : spec.palette) palette.push_back(png_color{c.r, c.g, c.b});
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    }
    if (!spec.trns.empty())
        png_set_tRNS(png, info, spec.trns.data(), static_cast<int>(spec.trns.size()), nullptr);
    // Writes the header chunks from what info holds by now, so the palette and the transparency
    // have to be set above.
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    return true;
}

void quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quiet_warning(png_structp, png_const_charp) {}

bool decode_into(png_structp png, png_infop info, cw::png::MemoryReader& src, ReferenceImage& out) {
    if (setjmp(png_jmpbuf(png))) return false;
    cw::png::read_png_from(png, src);
    // Palettes and low-depth greys become 8-bit samples, 16-bit samples keep their high byte, grey
    // spreads over three channels and tRNS becomes an alpha channel. The result has 3 or 4
    // channels in B, G, R order.
    png_read_png(png, info,
                 PNG_TRANSFORM_EXPAND | PNG_TRANSFORM_STRIP_16 | PNG_TRANSFORM_GRAY_TO_RGB |
                     PNG_TRANSFORM_BGR,
                 nullptr);
    out.width = static_cast<int>(png_get_image_width(png, info));
    out.height = static_cast<int>(png_get_image_height(png, info));
    out.channels = png_get_channels(png, info);
    png_bytepp rows = png_get_rows(png, info);
    std::size_t row_bytes = static_cast<std::size_t>(out.width) * out.channels;
    out.pixels.resize(row_bytes * static_cast<std::size_t>(out.height));
    // The rows belong to info and go away with it, so the pixels are copied out without gaps
    // between rows.
    for (int y = 0; y < out.height; ++y)
        std::memcpy(out.pixels.data() + row_bytes * static_cast<std::size_t>(y), rows[y],
                    row_bytes);
    return true;
}

}  // namespace

std::vector<std::uint8_t> encode_png(const PngSpec& spec) {
    int per_pixel = channels_of(spec.colour_type);
    std::vector<std::vector<std::uint8_t>> packed;
    for (int y = 0; y < spec.height; ++y)
        packed.push_back(pack_row(spec.samples.data() +
                                      static_cast<std::size_t>(y) * spec.width * per_pixel,
                                  spec.width * per_pixel, spec.bit_depth));
    std::vector<png_bytep> rows;
    for (auto& r : packed) rows.push_back(r.data());

    std::vector<std::uint8_t> out;
    Sink sink{&out};
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
    png_infop info = png_create_info_struct(png);
    bool ok = encode_into(spec, png, info, rows, sink);
    png_destroy_write_struct(&png, &info);
    // Drops a half-written stream, so an empty result means the encoding failed.
    if (!ok) out.clear();
    return out;
}

std::vector<PngChunk> png_chunks(const std::vector<std::uint8_t>& png) {
    std::vector<PngChunk> chunks;
    // Chunks begin after the 8-byte signature. Each takes 12 bytes besides its data: length, type
    // and CRC. A 13-byte IHDR at 8 therefore puts the next chunk at 8 + 12 + 13 = 33.
    std::size_t pos = 8;
    while (pos + 12 <= png.size()) {
        std::uint32_t length = (std::uint32_t{png[pos]} << 24) | (std::uint32_t{png[pos + 1]} << 16) |
                               (std::uint32_t{png[pos + 2]} << 8) | png[pos + 3];
        chunks.push_back({pos, length, std::string(png.begin() + static_cast<long>(pos) + 4,
                                                   png.begin() + static_cast<long>(pos) + 8)});
        pos += 12 + std::size_t{length};
    }
    return chunks;
}

// The result points into the given vector, so it is valid only while that vector lives unchanged.
const PngChunk* find_chunk(const std::vector<PngChunk>& chunks, const std::string& type) {
    for (const auto& c : chunks)
        if (c.type == type) return &c;
    return nullptr;
}

void put_be32(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value >> 24);
    at[1] = static_cast<std::uint8_t>(value >> 16);
    at[2] = static_cast<std::uint8_t>(value >> 8);
    at[3] = static_cast<std::uint8_t>(value);
}

void fix_crc(std::vector<std::uint8_t>& png, const PngChunk& chunk) {
    // The CRC covers the type and the data but not the length field, hence the start 4 bytes in
    // and the 4 extra bytes counted.
    const std::uint8_t* start = png.data() + chunk.offset + 4;
    auto crc = static_cast<std::uint32_t>(crc32(0, start, 4 + chunk.length));
    put_be32(png.data() + chunk.offset + 8 + chunk.length, crc);
}

ReferenceImage reference_decode(const std::uint8_t* bytes, std::size_t size) {
    ReferenceImage out;
    cw::png::MemoryReader src{bytes, size, 0};
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
    png_infop info = png_create_info_struct(png);
    out.ok = decode_into(png, info, src, out);
    png_destroy_read_struct(&png, &info, nullptr);
    return out;
}

}  // namespace cw::test
