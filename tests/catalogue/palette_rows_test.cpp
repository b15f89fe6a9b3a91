// Palette images whose image data create_texture inflates itself: every PNG
// row filter, the data split over many IDAT chunks, and streams that only
// libpng may judge. Each stream is built here byte by byte, so the cases do
// not depend on what an encoder chooses, and the texture must match libpng's
// own decode of the same stream: the same verdict and the same pixels.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "art/catalogue.h"
#include "fake/fake_platform.h"
#include "png_fixture.h"
#include "shell/program.h"

namespace cw {
namespace {

using Bytes = std::vector<std::uint8_t>;

void append_be32(Bytes& out, std::uint32_t v) {
    std::uint8_t b[4];
    test::put_be32(b, v);
    out.insert(out.end(), b, b + 4);
}

// The length field counts the data alone, while the CRC covers the type and the data but not the
// length, hence the start taken after the length is written. An empty chunk such as IEND still
// gets a CRC over its four type bytes.
void append_chunk(Bytes& out, const char* type, const Bytes& data) {
    append_be32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    append_be32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, 4 + data.size())));
}

// Picks whichever of left, up and up-left is nearest to a + b - c, with ties going to left and
// then to up, as the PNG format demands. For 10, 20 and 15 the estimate is 15, the distances are
// 5, 5 and 0, and the result is 15.
std::uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// One row of packed indices filtered with `type` (bpp 1), against the row above.
Bytes filter_row(const Bytes& row, const Bytes& above, int type) {
    // The filter type leads the row, so the result is one byte longer than the input.
    Bytes out{static_cast<std::uint8_t>(type)};
    for (std::size_t i = 0; i < row.size(); ++i) {
        // Predictors come from unfiltered bytes, with zero standing in left of the first byte. The
        // row above must be at least as long as this one.
        const int left = i > 0 ? row[i - 1] : 0, up = above[i], up_left = i > 0 ? above[i - 1] : 0;
        int predictor = 0;
        switch (type) {
            case 1:
                predictor = left;
                break;
            case 2:
                predictor = up;
                break;
            case 3:
                // The sum is taken as int: 200 and 100 give 150, where a sum wrapped to a byte
                // would give 22.
                predictor = (left + up) / 2;
                break;
            case 4:
                predictor = paeth(left, up, up_left);
                break;
            // Type 0 and unknown types both store the bytes unchanged, so with type 5 only the
            // type byte itself is invalid.
            default:
                break;
        }
        // Wraps modulo 256, so 3 - 5 is stored as 254 and the decoder's addition wraps back to 3.
        out.push_back(static_cast<std::uint8_t>(row[i] - predictor));
    }
    return out;
}

// Describes one PNG for build to make. The defaults give a valid 23 by 7 image with 4-bit indices,
// and a test case changes only the fields it is about.
struct Stream {
    int width = 23, height = 7, depth = 4;
    std::vector<int> filters{0};     // per row, cycled
    std::size_t idat_piece = 0;      // > 0: the data in IDAT chunks of this size
    bool empty_idat_inside = false;  // a zero-length IDAT among them
    int extra_rows = 0;              // rows compressed beyond the image (< 0: fewer)
    bool text_after_data = false;    // a tEXt chunk between the data and IEND
    // Damage to the zlib stream itself, under good chunk CRCs.
    enum class Damage { none, bad_header_check, preset_dictionary, cut_checksum, bytes_after_end };
    Damage damage = Damage::none;
};

Bytes build(const Stream& s) {
    const int colours = 1 << s.depth;
    // Rounds up to whole bytes: 23 indices of 4 bits are 92 bits, which take 12 bytes.
    const std::size_t row_bytes = static_cast<std::size_t>((s.width * s.depth + 7) / 8);
    Bytes raw;
    Bytes above(row_bytes, 0);
    // Extra or missing rows change only the compressed data; the header below still states
    // s.height.
    for (int y = 0; y < s.height + s.extra_rows; ++y) {
        Bytes row(row_bytes, 0);
        for (int x = 0; x < s.width; ++x) {
            // The remainder keeps every index inside the palette: x 2, y 1 gives 19 % 16 = 3.
            const int index = (x * 7 + y * 3 + x * y) % colours;
            const int bit = x * s.depth;
            // PNG packs the leftmost pixel into the high bits. At depth 4, pixel 0 is shifted by 4
            // and pixel 1 by 0 within the same byte.
            row[static_cast<std::size_t>(bit / 8)] |=
                static_cast<std::uint8_t>(index << (8 - s.depth - bit % 8));
        }
        const int type = s.filters[static_cast<std::size_t>(y) % s.filters.size()];
        Bytes filtered = filter_row(row, above, type);
        raw.insert(raw.end(), filtered.begin(), filtered.end());
        // Keeps the unfiltered row, because the next row's predictors work on decoded values.
        above = row;
    }
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    Bytes packed(packed_size);
    compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 9);
    // compressBound gave only an upper limit; compress2 has since put the real length into
    // packed_size.
    packed.resize(packed_size);
    switch (s.damage) {
        case Stream::Damage::none:
            break;
        case Stream::Damage::bad_header_check:
            // The two header bytes, read as one big-endian number, must be a multiple of 31.
            // Flipping the lowest bit moves it by one, so the check fails.
            packed[1] ^= 1;
            break;
        case Stream::Damage::preset_dictionary:
            // FDICT set, the check bits made good again.
            packed[1] = static_cast<std::uint8_t>((packed[1] | 0x20) & 0xE0);
            // Adds what is missing to the next multiple of 31. A header of 0x78 0xDA has become
            // 0x78 0xE0, or 30944, with remainder 6; adding 25 gives 0xF9 and 30969 = 31 * 999.
            packed[1] =
                static_cast<std::uint8_t>(packed[1] + 31 - (packed[0] * 256 + packed[1]) % 31);
            break;
        case Stream::Damage::cut_checksum:
            // Takes two of the four Adler-32 bytes and leaves the deflate data before them whole.
            packed.resize(packed.size() - 2);
            break;
        case Stream::Damage::bytes_after_end:
            packed.insert(packed.end(), {1, 2, 3});
            break;
    }

    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    append_be32(ihdr, static_cast<std::uint32_t>(s.width));
    append_be32(ihdr, static_cast<std::uint32_t>(s.height));
    // Bit depth and palette colour type, then zeros for the standard compression and filter
    // methods and for no interlacing.
    ihdr.insert(ihdr.end(), {static_cast<std::uint8_t>(s.depth), 3, 0, 0, 0});
    append_chunk(png, "IHDR", ihdr);
    Bytes plte;
    // The casts wrap, so entry 5 is (16, 200, 229). As 53 is odd, red differs between all entries
    // even at 256 colours, and a wrong index always shows as a wrong colour.
    for (int i = 0; i < colours; ++i)
        plte.insert(plte.end(),
                    {static_cast<std::uint8_t>(i * 53 + 7), static_cast<std::uint8_t>(255 - i * 11),
                     static_cast<std::uint8_t>(i * 97)});
    append_chunk(png, "PLTE", plte);
    // Zero means one IDAT with everything in it, and the loop then runs once.
    const std::size_t piece = s.idat_piece > 0 ? s.idat_piece : packed.size();
    for (std::size_t at = 0; at < packed.size(); at += piece) {
        append_chunk(
            png, "IDAT",
            Bytes(packed.begin() + static_cast<long>(at),
                  packed.begin() + static_cast<long>(std::min(at + piece, packed.size()))));
        // Goes in after the first piece only.
        if (s.empty_idat_inside && at == 0) append_chunk(png, "IDAT", {});
    }
    if (s.text_after_data) append_chunk(png, "tEXt", Bytes{'k', 0, 'v'});
    append_chunk(png, "IEND", {});
    return png;
}

struct Case {
    const char* name;
    Stream stream;
};

std::vector<Case> cases() {
    // Starts from a default Stream each time, so no case inherits a change from another.
    auto with = [](auto change) {
        Stream s;
        change(s);
        return s;
    };
    return {
        {"no filter", with([](Stream&) {})},
        {"sub", with([](Stream& s) { s.filters = {1}; })},
        {"up", with([](Stream& s) { s.filters = {2}; })},
        {"average", with([](Stream& s) { s.filters = {3}; })},
        {"paeth", with([](Stream& s) { s.filters = {4}; })},
        {"every filter in turn, 8-bit", with([](Stream& s) {
             s.filters = {0, 1, 2, 3, 4};
             s.depth = 8;
         })},
        {"every filter in turn, 1-bit", with([](Stream& s) {
             // Starts with Paeth, so the top row has to be decoded against a row above that is all
             // zeros.
             s.filters = {4, 3, 2, 1, 0};
             s.depth = 1;
         })},
        {"every filter in turn, 2-bit", with([](Stream& s) {
             s.filters = {2, 4, 1, 3};
             s.depth = 2;
         })},
        {"tall: more rows than one inflated block", with([](Stream& s) {
             s.width = 601;  // 302 bytes a row: a 128 KiB block holds 434 rows
             s.height = 1000;
             // Row 434, the first of the second block, falls on 434 % 5 = 4 and so uses the
             // average filter, which needs the last row of the block before.
             s.filters = {0, 2, 4, 1, 3};
         })},
        {"data in 7-byte IDAT chunks", with([](Stream& s) {
             s.idat_piece = 7;
             s.filters = {1, 2};
         })},
        {"an empty IDAT among the data", with([](Stream& s) {
             s.idat_piece = 40;
             s.empty_idat_inside = true;
         })},
        {"a text chunk after the data", with([](Stream& s) { s.text_after_data = true; })},
        {"a row more data than the image", with([](Stream& s) { s.extra_rows = 1; })},
        {"a row less data than the image", with([](Stream& s) { s.extra_rows = -1; })},
        {"an unknown filter type", with([](Stream& s) {
             // Rows 2 and 5 carry the unknown type, after valid rows have already gone by.
             s.filters = {0, 0, 5};
         })},
        {"a zlib header whose check fails",
         with([](Stream& s) { s.damage = Stream::Damage::bad_header_check; })},
        {"a zlib header asking for a preset dictionary",
         with([](Stream& s) { s.damage = Stream::Damage::preset_dictionary; })},
        {"the stream's checksum cut short",
         with([](Stream& s) { s.damage = Stream::Damage::cut_checksum; })},
        {"bytes after the stream's end",
         with([](Stream& s) { s.damage = Stream::Damage::bytes_after_end; })},
    };
}

TEST(PaletteRows, TexturesMatchLibpngsOwnDecodeOfTheSameStream) {
    test::FakePlatform fake;  // its default format: 32-bit X8R8G8B8
    Program p{&fake};
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const Bytes png = build(c.stream);
        const test::ReferenceImage ref = test::reference_decode(png.data(), png.size());
        TextureHandle t = create_texture(p, 140, ImageData{png.data(), png.size()}, false);
        // Both decoders must agree on whether the stream is acceptable. When both refuse it, there
        // are no pixels to compare.
        ASSERT_EQ(static_cast<bool>(t), ref.ok);
        if (!ref.ok) continue;
        const test::FakeTexture& texture = *fake.textures.at(140);
        int wrong = 0;
        for (int y = 0; y < ref.height; ++y)
            for (int x = 0; x < ref.width; ++x) {
                const std::size_t at = (static_cast<std::size_t>(y) * ref.width + x) * 3;
                // The reference has three bytes a pixel and the texture four, and the texture's
                // rows are stepped by its own width.
                const std::uint8_t* got = texture.pixels.data() +
                                          static_cast<std::size_t>(y) * texture.width * 4 +
                                          static_cast<std::size_t>(x) * 4;
                // The fourth byte is the unused X of X8R8G8B8 and must be 0.
                if (got[0] != ref.pixels[at] || got[1] != ref.pixels[at + 1] ||
                    got[2] != ref.pixels[at + 2] || got[3] != 0)
                    ++wrong;
            }
        EXPECT_EQ(wrong, 0);
        // Every case uses number 140, so it is given back before the next one.
        free_texture(p, 140);
    }
}

}  // namespace
}  // namespace cw
