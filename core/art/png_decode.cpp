#include "art/png_decode.h"

#include <png.h>
#include <zlib.h>

#if defined(CW_HAVE_LIBDEFLATE)
#include <libdeflate.h>
#endif

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "art/png_memory_reader.h"
#include "platform/cpu_features.h"

#if defined(CW_HAVE_SSE2)
#include <emmintrin.h>
#endif

namespace cw::png {

namespace {

// zlib's deflate cannot pack more than about 1032 bytes into one, so a stream
// whose remaining bytes could not possibly hold the declared pixels is
// refused before a surface of that size is asked for.
constexpr std::uint64_t kMaxDeflateRatio = 1032;
constexpr std::uint64_t kDeflateSlack = 4096;

// Everything one decode needs, kept in one plain record owned by the caller
// of the setjmp functions: nothing in it has a destructor, so a longjmp out
// of libpng leaves nothing half-destroyed, and the record's fields keep their
// values across it because they are never locals of the frame that calls
// setjmp. libpng reads the stream through the job's MemoryReader part.
struct DecodeJob : MemoryReader {
    png_structp png;
    png_infop info;

    png_uint_32 width, height;
    int bit_depth;
    int colour_type;
    int interlace;
    bool palette_path;  // rows of indices mapped through `table`
    bool has_alpha;     // rows arrive as B G R A
    int channels;       // of the delivered rows
    std::size_t rowbytes;

    unsigned char* row;    // one row (non-interlaced images)
    unsigned char* image;  // the whole image (interlaced images)

    // The locked surface.
    unsigned char* bits;
    int pitch;
    int out_width, out_height;
    PixelPacker packer;
    bool use_alpha;

    // Rows of B G R A going into a surface of that byte order.
    bool bgra_path;
    bool keep_alpha_byte;

    std::uint32_t table[256];  // palette index -> surface pixel
    // For 4-bit images: one byte of two indices -> both pixels, in surface
    // byte order, so a byte costs one load and one store.
    std::uint64_t pairs[256];
};

void on_png_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void on_png_warning(png_structp, png_const_charp) {}

template <int Bytes>
inline void store(unsigned char* dst, std::uint32_t pixel) {
    if constexpr (Bytes == 4) {
        std::memcpy(dst, &pixel, 4);
    } else if constexpr (Bytes == 2) {
        auto half = static_cast<std::uint16_t>(pixel);
        std::memcpy(dst, &half, 2);
    } else {
        dst[0] = static_cast<unsigned char>(pixel);
        dst[1] = static_cast<unsigned char>(pixel >> 8);
        dst[2] = static_cast<unsigned char>(pixel >> 16);
    }
}

// One row of packed palette indices into surface pixels.
template <int Bytes, int Depth>
void map_indices(const unsigned char* src, unsigned char* dst, int width,
                 const std::uint32_t* table, const std::uint64_t* pairs) {
    if constexpr (Depth == 8) {
        for (int x = 0; x < width; ++x, dst += Bytes) store<Bytes>(dst, table[src[x]]);
    } else if constexpr (Depth == 4) {
        int x = 0;
        if constexpr (Bytes == 2 || Bytes == 4) {
#if defined(CW_HAVE_SSE2)
            // A 1024-texel surface is 4 MiB that nothing reads until the
            // frame samples a window of it: streaming stores write it without
            // first fetching every line into the cache.
            if constexpr (Bytes == 4) {
                if ((reinterpret_cast<std::uintptr_t>(dst) & 15) == 0) {
                    for (; x + 3 < width; x += 4, dst += 4 * Bytes) {
                        const unsigned char* two = src + (x >> 1);
                        __m128i both = _mm_set_epi64x(static_cast<long long>(pairs[two[1]]),
                                                      static_cast<long long>(pairs[two[0]]));
                        _mm_stream_si128(reinterpret_cast<__m128i*>(dst), both);
                    }
                }
            }
#endif
            for (; x + 1 < width; x += 2, dst += 2 * Bytes)
                std::memcpy(dst, &pairs[src[x >> 1]], 2 * Bytes);
        } else {
            for (; x + 1 < width; x += 2, dst += 2 * Bytes) {
                unsigned byte = src[x >> 1];
                store<Bytes>(dst, table[byte >> 4]);
                store<Bytes>(dst + Bytes, table[byte & 15]);
            }
        }
        if (x < width) store<Bytes>(dst, table[src[x >> 1] >> 4]);
    } else {
        constexpr unsigned mask = (1u << Depth) - 1;
        for (int x = 0; x < width; ++x, dst += Bytes) {
            unsigned bit = static_cast<unsigned>(x) * Depth;
            unsigned index = (src[bit >> 3] >> (8 - Depth - (bit & 7))) & mask;
            store<Bytes>(dst, table[index]);
        }
    }
}

template <int Bytes>
void map_indices_at_depth(const unsigned char* src, unsigned char* dst, int width, int depth,
                          const std::uint32_t* table, const std::uint64_t* pairs) {
    switch (depth) {
        case 1:
            map_indices<Bytes, 1>(src, dst, width, table, pairs);
            break;
        case 2:
            map_indices<Bytes, 2>(src, dst, width, table, pairs);
            break;
        case 4:
            map_indices<Bytes, 4>(src, dst, width, table, pairs);
            break;
        default:
            map_indices<Bytes, 8>(src, dst, width, table, pairs);
            break;
    }
}

// One row of B G R (A) bytes into surface pixels.
template <int Bytes>
void convert_bgr(const unsigned char* src, unsigned char* dst, int width, int channels,
                 bool use_alpha, const PixelPacker& packer) {
    for (int x = 0; x < width; ++x, src += channels, dst += Bytes) {
        std::uint8_t a = use_alpha && channels == 4 ? src[3] : 0;
        store<Bytes>(dst, packer.pack(src[2], src[1], src[0], a));
    }
}

// Rows of B G R A bytes are already X8R8G8B8 or A8R8G8B8 pixels in memory:
// the atlas is copied, with its alpha or with the fourth byte cleared.
void copy_bgra(const unsigned char* src, unsigned char* dst, int width, bool keep_alpha) {
    const std::size_t bytes = static_cast<std::size_t>(width) * 4;
    if (keep_alpha) {
        std::memcpy(dst, src, bytes);
        return;
    }
    for (std::size_t i = 0; i < bytes; i += 4) {
        std::uint32_t pixel;
        std::memcpy(&pixel, src + i, 4);
        pixel &= 0x00FFFFFFu;
        std::memcpy(dst + i, &pixel, 4);
    }
}

void convert_row(DecodeJob& job, const unsigned char* src, int y) {
    unsigned char* dst = job.bits + static_cast<std::ptrdiff_t>(y) * job.pitch;
    int w = job.out_width;
    if (job.bgra_path) {
        copy_bgra(src, dst, w, job.keep_alpha_byte);
        return;
    }
    if (job.palette_path) {
        switch (job.packer.bytes) {
            case 2:
                map_indices_at_depth<2>(src, dst, w, job.bit_depth, job.table, job.pairs);
                break;
            case 3:
                map_indices_at_depth<3>(src, dst, w, job.bit_depth, job.table, job.pairs);
                break;
            default:
                map_indices_at_depth<4>(src, dst, w, job.bit_depth, job.table, job.pairs);
                break;
        }
        return;
    }
    switch (job.packer.bytes) {
        case 2:
            convert_bgr<2>(src, dst, w, job.channels, job.use_alpha, job.packer);
            break;
        case 3:
            convert_bgr<3>(src, dst, w, job.channels, job.use_alpha, job.packer);
            break;
        default:
            convert_bgr<4>(src, dst, w, job.channels, job.use_alpha, job.packer);
            break;
    }
}

// ---------------------------------------------------------------------------
// The palette images' own inflate. libpng inflates one row at a time, and
// with a 513-byte output buffer zlib spends half of every row outside its
// fast loop; decoding a 1024 x 1024 art image costs about 40 % more than
// inflating the same data in large blocks. So once libpng has read and
// checked everything before the pixels, the image data of a plain palette
// image is inflated here (a block of rows at a time, or with libdeflate all
// at once), and the rows are unfiltered and mapped straight into the surface.
//
// Only the well-formed case is handled: consecutive IDAT chunks with good
// CRCs, then an empty IEND with a good CRC, a zlib stream that ends exactly
// with the last row and a good checksum, known filter types. Anything else
// returns false without having moved libpng's read position, and libpng
// decodes the image as before, with its own verdict on the damage. The
// surface rows written meanwhile are rewritten by that decode, or the
// surface is freed when it fails.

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

// PNG's filters for one byte per pixel (every palette depth), in place;
// `prior` is the unfiltered row above (zeros for the first).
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

// The image's IDAT chunks, consecutive from libpng's read position and
// followed by an empty IEND, every CRC good; false for anything else.
struct Span {
    const std::uint8_t* bytes;
    std::uint32_t length;
};
constexpr int kMaxSpans = 16;  // there is seldom more than one

bool image_data_spans(const DecodeJob& job, Span (&spans)[kMaxSpans], int& span_count) {
    // libpng stops reading at the first IDAT, its length and type consumed.
    if (job.pos < 8 || job.pos > job.size) return false;
    const std::uint8_t* const data = job.data;
    const std::size_t first = job.pos - 8;
    if (std::memcmp(data + first + 4, "IDAT", 4) != 0) return false;
    span_count = 0;
    std::size_t at = first;
    while (at + 12 <= job.size && std::memcmp(data + at + 4, "IDAT", 4) == 0) {
        const std::uint32_t length = be32(data + at);
        if (length > job.size - at - 12 || span_count == kMaxSpans) return false;
        if (!chunk_crc_ok(data + at, length)) return false;
        spans[span_count++] = Span{data + at + 8, length};
        at += 12 + std::size_t{length};
    }
    return at + 12 <= job.size && be32(data + at) == 0 &&
           std::memcmp(data + at + 4, "IEND", 4) == 0 && chunk_crc_ok(data + at, 0);
}

// Unfilters `count` inflated rows (filter byte first) in place and maps them
// into the surface from row y on; `above` is the unfiltered row before the
// first (zeros at the top).
bool rows_to_surface(DecodeJob& job, unsigned char* rows, std::size_t count, std::size_t y,
                     const unsigned char* above) {
    const std::size_t stride = job.rowbytes + 1;
    for (std::size_t k = 0; k < count; ++k, ++y) {
        unsigned char* row = rows + k * stride;
        const unsigned char* prior = k == 0 ? above + 1 : row - stride + 1;
        if (!unfilter_row(row + 1, prior, job.rowbytes, row[0])) return false;
        if (y < static_cast<std::size_t>(job.out_height))
            convert_row(job, row + 1, static_cast<int>(y));
    }
    return true;
}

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
bool inflate_palette_rows(DecodeJob& job) {
    Span spans[kMaxSpans];
    int span_count = 0;
    if (!image_data_spans(job, spans, span_count)) return false;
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

    const std::size_t stride = job.rowbytes + 1;
    const std::size_t total = stride * job.height;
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
        ok = ok && rows_to_surface(job, rows, job.height, 0, above);
    }
    if (inflater != nullptr) libdeflate_free_decompressor(inflater);
    std::free(rows);
    std::free(joined);
    return ok;
}
#else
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

bool inflate_palette_rows(DecodeJob& job) {
    Span spans[kMaxSpans];
    int span_count = 0;
    if (!image_data_spans(job, spans, span_count)) return false;

    const std::size_t stride = job.rowbytes + 1;
    const std::size_t rows = job.height;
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
        ok = ok && rows_to_surface(job, block, count, y, above);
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

// Reads the header and chooses the path. Palette images without transparency
// and without interlacing are read as raw rows of indices; everything else is
// expanded by libpng to 8-bit B G R or B G R A. Kept out of line, as is
// read_pixels: each is the frame a libpng error longjmps back into.
[[gnu::noinline]] bool read_header(DecodeJob& job) {
    if (setjmp(png_jmpbuf(job.png))) return false;
    read_png_from(job.png, job);
    png_set_user_limits(job.png, kMaxImageSide, kMaxImageSide);
    png_read_info(job.png, job.info);
    png_get_IHDR(job.png, job.info, &job.width, &job.height, &job.bit_depth, &job.colour_type,
                 &job.interlace, nullptr, nullptr);

    std::uint64_t raw_bits = std::uint64_t{job.width} * std::uint64_t{job.height} *
                             static_cast<std::uint64_t>(job.bit_depth) *
                             png_get_channels(job.png, job.info);
    std::uint64_t remaining = job.size - job.pos;
    if (raw_bits / 8 > remaining * kMaxDeflateRatio + kDeflateSlack) return false;

    job.palette_path = job.colour_type == PNG_COLOR_TYPE_PALETTE &&
                       job.interlace == PNG_INTERLACE_NONE &&
                       !png_get_valid(job.png, job.info, PNG_INFO_tRNS);
    if (!job.palette_path) {
        png_set_expand(job.png);  // palette and low grey depths to 8 bits, tRNS to alpha
        png_set_strip_16(job.png);
        png_set_gray_to_rgb(job.png);
        png_set_bgr(job.png);
        png_set_interlace_handling(job.png);
    }
    png_read_update_info(job.png, job.info);
    job.channels = png_get_channels(job.png, job.info);
    job.rowbytes = png_get_rowbytes(job.png, job.info);
    if (!job.palette_path && job.channels != 3 && job.channels != 4) return false;
    job.has_alpha = !job.palette_path && job.channels == 4;
    return true;
}

void read_all_rows(DecodeJob& job) {
    int rows = static_cast<int>(job.height);
    if (job.image == nullptr) {
        for (int y = 0; y < rows; ++y) {
            png_read_row(job.png, job.row, nullptr);
            if (y < job.out_height) convert_row(job, job.row, y);
        }
    } else {
        int passes = job.interlace == PNG_INTERLACE_NONE ? 1 : PNG_INTERLACE_ADAM7_PASSES;
        for (int pass = 0; pass < passes; ++pass)
            for (int y = 0; y < rows; ++y)
                png_read_row(job.png, job.image + static_cast<std::size_t>(y) * job.rowbytes,
                             nullptr);
        for (int y = 0; y < rows && y < job.out_height; ++y)
            convert_row(job, job.image + static_cast<std::size_t>(y) * job.rowbytes, y);
    }
    // Reads through to the end so that a damaged tail (a cut IEND, a bad
    // checksum after the pixels) fails the image too.
    png_read_end(job.png, nullptr);
}

[[gnu::noinline]] bool read_pixels(DecodeJob& job) {
    if (setjmp(png_jmpbuf(job.png))) return false;
    read_all_rows(job);
    return true;
}

void build_palette_table(DecodeJob& job) {
    png_colorp palette = nullptr;
    int count = 0;
    png_get_PLTE(job.png, job.info, &palette, &count);
    // Indices past the palette's end show black, as libpng's own expansion does.
    for (int i = 0; i < 256; ++i) {
        std::uint8_t r = 0, g = 0, b = 0;
        if (palette != nullptr && i < count) {
            r = palette[i].red;
            g = palette[i].green;
            b = palette[i].blue;
        }
        job.table[i] = job.packer.pack(r, g, b, 0);
    }
    if (job.bit_depth != 4 || (job.packer.bytes != 2 && job.packer.bytes != 4)) return;
    for (int byte = 0; byte < 256; ++byte) {
        unsigned char both[8] = {};
        if (job.packer.bytes == 4) {
            store<4>(both, job.table[byte >> 4]);
            store<4>(both + 4, job.table[byte & 15]);
        } else {
            store<2>(both, job.table[byte >> 4]);
            store<2>(both + 2, job.table[byte & 15]);
        }
        std::memcpy(&job.pairs[byte], both, 8);
    }
}

}  // namespace

std::uint32_t PixelPacker::pack(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                std::uint8_t a) const {
    return pack_channel(r, red) | pack_channel(g, green) | pack_channel(b, blue) |
           pack_channel(a, alpha);
}

bool make_packer(const PixelFormat& format, PixelPacker& out) {
    if (format.bits_per_pixel != 16 && format.bits_per_pixel != 24 && format.bits_per_pixel != 32)
        return false;
    out.red = channel_field(format.red_mask);
    out.green = channel_field(format.green_mask);
    out.blue = channel_field(format.blue_mask);
    out.alpha = channel_field(format.alpha_mask);
    out.bytes = format.bits_per_pixel / 8;
    return true;
}

TextureHandle decode_to_texture(Device& device, int number, const ImageData& image, bool alpha,
                                std::uint32_t colour_key_rgb) {
    if (image.bytes == nullptr || image.size < 8 || png_sig_cmp(image.bytes, 0, 8) != 0)
        return kNoTexture;

    DecodeJob job{};
    job.data = image.bytes;
    job.size = image.size;
    job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, on_png_error, on_png_warning);
    if (job.png == nullptr) return kNoTexture;
    job.info = png_create_info_struct(job.png);

    bool ok = job.info != nullptr && read_header(job);
    if (ok) {
        if (job.interlace == PNG_INTERLACE_NONE) {
            job.row = static_cast<unsigned char*>(std::malloc(job.rowbytes));
            ok = job.row != nullptr;
        } else {
            job.image = static_cast<unsigned char*>(std::malloc(job.rowbytes * job.height));
            ok = job.image != nullptr;
        }
    }

    // Without alpha in the image there is nothing for the alpha option to keep.
    job.use_alpha = alpha && job.has_alpha;
    TextureHandle texture = kNoTexture;
    bool created = false;
    if (ok) {
        created = true;
        texture = device.texture_create(number, static_cast<int>(job.width),
                                        static_cast<int>(job.height), job.use_alpha);
        ok = static_cast<bool>(texture);
    }
    bool locked = false;
    if (ok) {
        LockedSurface surface{};
        locked = device.texture_lock(texture, surface);
        ok = locked && surface.bits != nullptr && make_packer(surface.format, job.packer);
        if (ok) {
            job.bits = static_cast<unsigned char*>(surface.bits);
            job.pitch = surface.pitch;
            // A surface is never smaller than asked for, but never write past one.
            job.out_width = std::min(surface.width, static_cast<int>(job.width));
            job.out_height = std::min(surface.height, static_cast<int>(job.height));
            const PixelPacker& k = job.packer;
            const bool bgr_order = k.bytes == 4 && k.red.shift == 16 && k.red.bits == 8 &&
                                   k.green.shift == 8 && k.green.bits == 8 && k.blue.shift == 0 &&
                                   k.blue.bits == 8;
            const bool alpha_on_top = k.alpha.shift == 24 && k.alpha.bits == 8;
            job.bgra_path = !job.palette_path && job.channels == 4 && bgr_order &&
                            (alpha_on_top || k.alpha.bits == 0);
            job.keep_alpha_byte = job.use_alpha && alpha_on_top;
        }
    }
    if (ok) {
        if (job.palette_path) build_palette_table(job);
        ok = (job.palette_path && inflate_palette_rows(job)) || read_pixels(job);
    }
#if defined(CW_HAVE_SSE2)
    // Streaming stores are weakly ordered: done before the surface is handed on.
    _mm_sfence();
#endif
    if (locked) device.texture_unlock(texture);
    if (ok && !job.use_alpha) {
        device.texture_set_colour_key(
            texture, job.packer.pack(static_cast<std::uint8_t>(colour_key_rgb >> 16),
                                     static_cast<std::uint8_t>(colour_key_rgb >> 8),
                                     static_cast<std::uint8_t>(colour_key_rgb), 0));
    }
    if (!ok && created) device.texture_free(number);

    png_destroy_read_struct(&job.png, job.info != nullptr ? &job.info : nullptr, nullptr);
    std::free(job.row);
    std::free(job.image);
    return ok ? texture : kNoTexture;
}

}  // namespace cw::png
