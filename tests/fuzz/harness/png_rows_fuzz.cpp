// libFuzzer target for the palette images' own image data reader
// (core/art/png_image_data.cpp): the walk over the IDAT chunks to the IEND,
// the inflate (built once with libdeflate and once with zlib, one target
// each) and the unfiltering.
//
// An input is a row shape and a zlib stream:
//   bytes 0-1  rowbytes - 1 (little-endian, modulo 1024)
//   bytes 2-3  height - 1 (little-endian, modulo 1024)
//   byte 4     how many IDAT chunks the stream is cut into (1 + value % 20)
//   byte 5     damage to the chunks: bit 0 a wrong CRC on one IDAT (which:
//              the top four bits), bit 1 an IEND that is not empty, bit 2 a
//              chunk of another type after the first IDAT, bit 3 no IEND, bit 4
//              a wrong CRC on the IEND
//   the rest   the zlib stream
// The harness writes the chunks with their CRCs (a fuzzer would never find a
// CRC by itself), then checks the reader's verdict and rows against a
// reference made here of zlib's plain inflate and the filters as PNG defines
// them: what the reader accepts is exactly the well-formed case, and its
// rows are exactly the reference's.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "art/png_image_data.h"
#include "fuzz_check.h"

namespace {

constexpr std::size_t kHeader = 6;

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void put_chunk(std::vector<std::uint8_t>& out, const char* type, const std::uint8_t* data,
               std::size_t length, bool bad_crc) {
    put32(out, static_cast<std::uint32_t>(length));
    const std::size_t type_at = out.size();
    out.insert(out.end(), type, type + 4);
    if (length > 0) out.insert(out.end(), data, data + length);
    uLong crc = crc32(0L, out.data() + type_at, static_cast<uInt>(4 + length));
    if (bad_crc) crc ^= 1;
    put32(out, static_cast<std::uint32_t>(crc));
}

// zlib's inflate of the whole stream into exactly `total` bytes, its own
// checksum left unchecked (the reader leaves it to the chunks' CRCs), with
// nothing after the stream. Distances reach back 32 KiB whatever window the
// header declares, as libdeflate reads them.
bool reference_inflate(const std::uint8_t* in, std::size_t size, std::size_t total,
                       std::vector<std::uint8_t>& out) {
    if (size < 2) return false;
    // The header as zlib reads it: deflate, a window of at most 32 KiB, the
    // check bits, no preset dictionary.
    if ((in[0] & 0x0F) != 8 || (in[0] >> 4) > 7 || ((in[0] << 8) | in[1]) % 31 != 0 ||
        (in[1] & 0x20) != 0)
        return false;
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return false;
    out.assign(total + 1, 0);
    z.next_in = const_cast<Bytef*>(in + 2);
    z.avail_in = static_cast<uInt>(size - 2);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&z, Z_FINISH);
    const std::size_t produced = out.size() - z.avail_out;
    const std::size_t left = z.avail_in;
    inflateEnd(&z);
    out.resize(total);
    // Exactly the rows, then exactly the four bytes of the Adler-32.
    return status == Z_STREAM_END && produced == total && left == 4;
}

// The five filters of PNG for one byte per pixel, written out plainly.
bool reference_unfilter(std::vector<std::uint8_t>& rows, std::size_t rowbytes, std::size_t height,
                        std::vector<std::uint8_t>& pixels) {
    pixels.assign(rowbytes * height, 0);
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* in = rows.data() + y * (rowbytes + 1);
        const int filter = in[0];
        if (filter > 4) return false;
        std::uint8_t* row = pixels.data() + y * rowbytes;
        const std::uint8_t* up = y > 0 ? row - rowbytes : nullptr;
        for (std::size_t x = 0; x < rowbytes; ++x) {
            const int a = x > 0 ? row[x - 1] : 0;
            const int b = up != nullptr ? up[x] : 0;
            const int c = x > 0 && up != nullptr ? up[x - 1] : 0;
            int predictor = 0;
            if (filter == 1) predictor = a;
            if (filter == 2) predictor = b;
            if (filter == 3) predictor = (a + b) / 2;
            if (filter == 4) {
                const int p = a + b - c;
                const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
            }
            row[x] = static_cast<std::uint8_t>(in[1 + x] + predictor);
        }
    }
    return true;
}

struct Collected {
    std::size_t rowbytes;
    std::size_t next_y = 0;
    std::vector<std::uint8_t> pixels;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeader) return 0;
    const std::size_t rowbytes = 1 + (std::size_t{data[0]} | std::size_t{data[1]} << 8) % 1024;
    const std::size_t height = 1 + (std::size_t{data[2]} | std::size_t{data[3]} << 8) % 1024;
    const std::size_t pieces = 1 + data[4] % 20;
    const std::uint8_t damage = data[5];
    const std::uint8_t* stream = data + kHeader;
    const std::size_t stream_size = size - kHeader;

    const bool bad_idat_crc = (damage & 1) != 0;
    const std::size_t bad_piece = (damage >> 4) % pieces;
    const bool iend_not_empty = (damage & 2) != 0;
    const bool foreign_chunk = (damage & 4) != 0 && pieces > 1;
    const bool no_iend = (damage & 8) != 0;
    const bool bad_iend_crc = (damage & 16) != 0;

    // The signature and a header chunk stand before, as in a file; the
    // reader starts past the first IDAT's length and type.
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const std::uint8_t ihdr[13] = {};
    put_chunk(png, "IHDR", ihdr, sizeof ihdr, false);
    const std::size_t first_idat = png.size();
    for (std::size_t i = 0; i < pieces; ++i) {
        const std::size_t begin = stream_size * i / pieces, end = stream_size * (i + 1) / pieces;
        put_chunk(png, "IDAT", stream + begin, end - begin, bad_idat_crc && i == bad_piece);
        if (i == 0 && foreign_chunk) put_chunk(png, "tEXt", stream, 0, false);
    }
    if (!no_iend) {
        const std::uint8_t junk[1] = {0};
        put_chunk(png, "IEND", junk, iend_not_empty ? 1 : 0, bad_iend_crc);
    }

    Collected got{rowbytes, 0, std::vector<std::uint8_t>(rowbytes * height, 0)};
    const cw::png::PaletteRows image{png.data(), png.size(), first_idat + 8, rowbytes, height};
    const cw::png::RowSink sink{[](void* context, const unsigned char* row, std::size_t y) {
                                    auto& c = *static_cast<Collected*>(context);
                                    // Rows come top first, each once.
                                    FUZZ_CHECK(y == c.next_y);
                                    FUZZ_CHECK((y + 1) * c.rowbytes <= c.pixels.size());
                                    std::memcpy(c.pixels.data() + y * c.rowbytes, row, c.rowbytes);
                                    ++c.next_y;
                                },
                                &got};
    const bool ok = cw::png::inflate_rows(image, sink);

    // The reference's verdict.
    const bool chunks_ok = !bad_idat_crc && !foreign_chunk && !no_iend && !iend_not_empty &&
                           !bad_iend_crc && pieces <= 16;
    std::vector<std::uint8_t> inflated, pixels;
    const bool expected =
        chunks_ok && reference_inflate(stream, stream_size, (rowbytes + 1) * height, inflated) &&
        reference_unfilter(inflated, rowbytes, height, pixels);
    if (ok) {
        FUZZ_CHECK(expected);
        FUZZ_CHECK(got.next_y == height);
        FUZZ_CHECK(got.pixels == pixels);
    } else if (expected) {
#if defined(CW_HAVE_LIBDEFLATE)
        FUZZ_CHECK(!"a well-formed stream refused");
#else
        // zlib holds distances to the window the header declares wherever
        // they reach across one of its output blocks: a stream declaring
        // less than 32 KiB may be refused (and libpng then decodes it).
        FUZZ_CHECK((stream[0] >> 4) < 7);
#endif
    }
    return 0;
}
