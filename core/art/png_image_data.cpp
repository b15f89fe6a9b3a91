#include "art/png_image_data.h"

#include <zlib.h>

#if defined(CW_HAVE_LIBDEFLATE)
#include <libdeflate.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace cw::png {

namespace {

std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 |
           std::uint32_t{p[3]};
}

bool chunk_crc_ok(const std::uint8_t* chunk, std::uint32_t length) {
    // The CRC covers the type and the data. libdeflate's carry-less multiply
    // does it at several times zlib's speed.
#if defined(CW_HAVE_LIBDEFLATE)
    const std::uint32_t crc = libdeflate_crc32(0, chunk + 4, 4u + std::size_t{length});
#else
    const uLong crc = crc32(0L, chunk + 4, 4u + length);
#endif
    return crc == be32(chunk + 8 + length);
}

}  // namespace

bool unfilter_row(unsigned char* row, const unsigned char* prior, std::size_t n, int filter) {
    switch (filter) {
        case 0:
            return true;
        case 1:
            for (std::size_t i = 1; i < n; ++i)
                row[i] = static_cast<unsigned char>(row[i] + row[i - 1]);
            return true;
        case 2:
            for (std::size_t i = 0; i < n; ++i)
                row[i] = static_cast<unsigned char>(row[i] + prior[i]);
            return true;
        case 3: {
            unsigned left = 0;
            for (std::size_t i = 0; i < n; ++i) {
                row[i] = static_cast<unsigned char>(row[i] + ((left + prior[i]) >> 1));
                left = row[i];
            }
            return true;
        }
        case 4: {
            int left = 0, up_left = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const int up = prior[i];
                const int p = left + up - up_left;
                const int pa = std::abs(p - left), pb = std::abs(p - up),
                          pc = std::abs(p - up_left);
                const int predictor = pa <= pb && pa <= pc ? left : pb <= pc ? up : up_left;
                row[i] = static_cast<unsigned char>(row[i] + predictor);
                left = row[i];
                up_left = up;
            }
            return true;
        }
        default:
            return false;
    }
}

namespace {

// The image's IDAT chunks, consecutive from libpng's read position and
// followed by an empty IEND, every CRC good; false for anything else.
struct Span {
    const std::uint8_t* bytes;
    std::uint32_t length;
};
constexpr int kMaxSpans = 16;  // there is seldom more than one

bool image_data_spans(const PaletteRows& image, Span (&spans)[kMaxSpans], int& span_count) {
    // The position is just past the first IDAT's length and type.
    if (image.pos < 8 || image.pos > image.size) return false;
    const std::uint8_t* const data = image.bytes;
    const std::size_t size = image.size;
    const std::size_t first = image.pos - 8;
    if (std::memcmp(data + first + 4, "IDAT", 4) != 0) return false;
    span_count = 0;
    std::size_t at = first;
    while (at + 12 <= size && std::memcmp(data + at + 4, "IDAT", 4) == 0) {
        const std::uint32_t length = be32(data + at);
        if (length > size - at - 12 || span_count == kMaxSpans) return false;
        if (!chunk_crc_ok(data + at, length)) return false;
        spans[span_count++] = Span{data + at + 8, length};
        at += 12 + std::size_t{length};
    }
    return at + 12 <= size && be32(data + at) == 0 && std::memcmp(data + at + 4, "IEND", 4) == 0 &&
           chunk_crc_ok(data + at, 0);
}

// Unfilters `count` inflated rows (filter byte first) in place and hands
// them on from row y; `above` is the unfiltered row before the first (zeros
// at the top).
bool unfilter_rows(const PaletteRows& image, const RowSink& sink, unsigned char* rows,
                   std::size_t count, std::size_t y, const unsigned char* above) {
    const std::size_t stride = image.rowbytes + 1;
    for (std::size_t k = 0; k < count; ++k, ++y) {
        unsigned char* row = rows + k * stride;
        const unsigned char* prior = k == 0 ? above + 1 : row - stride + 1;
        if (!unfilter_row(row + 1, prior, image.rowbytes, row[0])) return false;
        sink.row(sink.context, row + 1, y);
    }
    return true;
}

}  // namespace

#if defined(CW_HAVE_LIBDEFLATE)
// libdeflate inflates a whole stream held in memory, input and output, in
// one call, at about twice zlib's speed on these literal-heavy images: so the
// image's rows are inflated at once into one buffer (half a megabyte for a
// 1024-texel four-bit image) and then unfiltered and mapped from it.
//
// The zlib wrapper is read here: its two header bytes checked, the deflate
// stream inside required to end exactly where the four bytes of the Adler-32
// begin and to fill the rows exactly. The Adler-32 itself is not recomputed:
// the CRC-32 of every IDAT chunk, over the same compressed bytes, was checked.
bool inflate_rows(const PaletteRows& image, const RowSink& sink) {
    Span spans[kMaxSpans];
    int span_count = 0;
    if (!image_data_spans(image, spans, span_count)) return false;
    const std::uint8_t* in = spans[0].bytes;
    std::size_t in_size = spans[0].length;
    unsigned char* joined = nullptr;
    if (span_count > 1) {
        in_size = 0;
        for (int i = 0; i < span_count; ++i) in_size += spans[i].length;
        joined = static_cast<unsigned char*>(std::malloc(in_size));
        if (joined == nullptr) return false;
        std::size_t at = 0;
        for (int i = 0; i < span_count; ++i) {
            std::memcpy(joined + at, spans[i].bytes, spans[i].length);
            at += spans[i].length;
        }
        in = joined;
    }
    // CM 8 (deflate), a window of at most 32 KiB, the check bits, no preset
    // dictionary.
    bool ok = in_size >= 6 && (in[0] & 0x0F) == 8 && (in[0] >> 4) <= 7 &&
              ((unsigned{in[0]} << 8) | in[1]) % 31 == 0 && (in[1] & 0x20) == 0;

    const std::size_t stride = image.rowbytes + 1;
    const std::size_t total = stride * image.height;
    // The rows, and a row of zeros above the first.
    auto* rows = static_cast<unsigned char*>(ok ? std::malloc(total + stride) : nullptr);
    ok = ok && rows != nullptr;
    libdeflate_decompressor* inflater = ok ? libdeflate_alloc_decompressor() : nullptr;
    ok = ok && inflater != nullptr;
    if (ok) {
        unsigned char* const above = rows + total;
        std::memset(above, 0, stride);
        std::size_t consumed = 0;
        // A null output length asks for exactly `total` bytes.
        ok = libdeflate_deflate_decompress_ex(inflater, in + 2, in_size - 6, rows, total, &consumed,
                                              nullptr) == LIBDEFLATE_SUCCESS &&
             consumed == in_size - 6;
        ok = ok && unfilter_rows(image, sink, rows, image.height, 0, above);
    }
    if (inflater != nullptr) libdeflate_free_decompressor(inflater);
    std::free(rows);
    std::free(joined);
    return ok;
}
#else
namespace {

// Rows inflated per block: large enough that zlib stays in its fast loop and
// seldom returns (each return copies its window), small enough to stay in
// the second-level cache. 32 KiB blocks measured some 7 % slower.
constexpr std::size_t kBlockBytes = 128 * 1024;

struct Inflater {
    z_stream z{};
    bool open = false;
    ~Inflater() {
        if (open) inflateEnd(&z);
    }
};

}  // namespace

bool inflate_rows(const PaletteRows& image, const RowSink& sink) {
    Span spans[kMaxSpans];
    int span_count = 0;
    if (!image_data_spans(image, spans, span_count)) return false;

    const std::size_t stride = image.rowbytes + 1;
    const std::size_t rows = image.height;
    const std::size_t block_rows = std::max<std::size_t>(1, kBlockBytes / stride);
    // The block, and one saved row: the row above the block's first.
    auto* block = static_cast<unsigned char*>(std::malloc(block_rows * stride + stride));
    if (block == nullptr) return false;
    unsigned char* const above = block + block_rows * stride;
    std::memset(above, 0, stride);

    Inflater inflater;
    bool ok = inflateInit2(&inflater.z, 0) == Z_OK;  // window size from the stream's header
    inflater.open = ok;
    // Every IDAT chunk's CRC-32 was checked above, over the same compressed
    // bytes; the stream's own Adler-32 of the output would only repeat it at
    // a tenth of the decode's cost.
    if (ok) inflateValidate(&inflater.z, 0);
    int next_span = 0;
    auto feed = [&] {
        while (inflater.z.avail_in == 0 && next_span < span_count) {
            inflater.z.next_in = const_cast<Bytef*>(spans[next_span].bytes);
            inflater.z.avail_in = spans[next_span].length;
            ++next_span;
        }
    };
    int status = Z_OK;
    for (std::size_t y = 0; ok && y < rows;) {
        const std::size_t count = std::min(block_rows, rows - y);
        inflater.z.next_out = block;
        inflater.z.avail_out = static_cast<uInt>(count * stride);
        while (ok && inflater.z.avail_out > 0) {
            feed();
            status = inflate(&inflater.z, Z_NO_FLUSH);
            // The stream may end only with the last row's last byte.
            ok = status == Z_OK ||
                 (status == Z_STREAM_END && inflater.z.avail_out == 0 && y + count == rows);
        }
        ok = ok && unfilter_rows(image, sink, block, count, y, above);
        y += count;
        if (ok) std::memcpy(above, block + (count - 1) * stride, stride);
    }
    if (ok && status != Z_STREAM_END) {
        // The last row ended the output but not yet the stream: its end and
        // checksum must follow, with nothing more to inflate.
        unsigned char spare[1];
        inflater.z.next_out = spare;
        inflater.z.avail_out = sizeof spare;
        do {
            feed();
            status = inflate(&inflater.z, Z_NO_FLUSH);
        } while (status == Z_OK && inflater.z.avail_out == sizeof spare &&
                 (inflater.z.avail_in > 0 || next_span < span_count));
        ok = status == Z_STREAM_END && inflater.z.avail_out == sizeof spare;
    }
    // Every byte of image data belongs to the stream.
    ok = ok && inflater.z.avail_in == 0 && next_span == span_count;
    std::free(block);
    return ok;
}
#endif

}  // namespace cw::png
