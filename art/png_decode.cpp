#include "art/png_decode.h"

#include <png.h>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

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
// setjmp.
struct DecodeJob {
    png_structp png;
    png_infop info;

    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;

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

    std::uint32_t table[256];  // palette index -> surface pixel
    // For 4-bit images: one byte of two indices -> both pixels, in surface
    // byte order, so a byte costs one load and one store.
    std::uint64_t pairs[256];
};

void on_png_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void on_png_warning(png_structp, png_const_charp) {}

void read_from_memory(png_structp png, png_bytep out, png_size_t length) {
    auto* job = static_cast<DecodeJob*>(png_get_io_ptr(png));
    if (length > job->size - job->pos) png_error(png, "stream cut short");
    std::memcpy(out, job->data + job->pos, length);
    job->pos += length;
}

ChannelField field_of(std::uint32_t mask) {
    if (mask == 0) return {0, 0};
    return {std::countr_zero(mask), std::popcount(mask)};
}

std::uint32_t place(std::uint8_t value, ChannelField field) {
    if (field.bits == 0) return 0;
    if (field.bits >= 8) return std::uint32_t{value} << (field.shift + field.bits - 8);
    return (std::uint32_t{value} >> (8 - field.bits)) << field.shift;
}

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
        case 1: map_indices<Bytes, 1>(src, dst, width, table, pairs); break;
        case 2: map_indices<Bytes, 2>(src, dst, width, table, pairs); break;
        case 4: map_indices<Bytes, 4>(src, dst, width, table, pairs); break;
        default: map_indices<Bytes, 8>(src, dst, width, table, pairs); break;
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

void convert_row(DecodeJob& job, const unsigned char* src, int y) {
    unsigned char* dst = job.bits + static_cast<std::ptrdiff_t>(y) * job.pitch;
    int w = job.out_width;
    if (job.palette_path) {
        switch (job.packer.bytes) {
            case 2: map_indices_at_depth<2>(src, dst, w, job.bit_depth, job.table, job.pairs); break;
            case 3: map_indices_at_depth<3>(src, dst, w, job.bit_depth, job.table, job.pairs); break;
            default: map_indices_at_depth<4>(src, dst, w, job.bit_depth, job.table, job.pairs); break;
        }
        return;
    }
    switch (job.packer.bytes) {
        case 2: convert_bgr<2>(src, dst, w, job.channels, job.use_alpha, job.packer); break;
        case 3: convert_bgr<3>(src, dst, w, job.channels, job.use_alpha, job.packer); break;
        default: convert_bgr<4>(src, dst, w, job.channels, job.use_alpha, job.packer); break;
    }
}

// Reads the header and chooses the path. Palette images without transparency
// and without interlacing are read as raw rows of indices; everything else is
// expanded by libpng to 8-bit B G R or B G R A. Kept out of line, as is
// read_pixels: each is the frame a libpng error longjmps back into.
[[gnu::noinline]] bool read_header(DecodeJob& job) {
    if (setjmp(png_jmpbuf(job.png))) return false;
    png_set_read_fn(job.png, &job, read_from_memory);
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
    return place(r, red) | place(g, green) | place(b, blue) | place(a, alpha);
}

bool make_packer(const PixelFormat& format, PixelPacker& out) {
    if (format.bits_per_pixel != 16 && format.bits_per_pixel != 24 &&
        format.bits_per_pixel != 32)
        return false;
    out.red = field_of(format.red_mask);
    out.green = field_of(format.green_mask);
    out.blue = field_of(format.blue_mask);
    out.alpha = field_of(format.alpha_mask);
    out.bytes = format.bits_per_pixel / 8;
    return true;
}

TextureHandle decode_to_texture(Platform& platform, int number, const ImageData& image,
                                bool alpha, std::uint32_t colour_key_rgb) {
    if (image.bytes == nullptr || image.size < 8 || png_sig_cmp(image.bytes, 0, 8) != 0)
        return nullptr;

    DecodeJob job{};
    job.data = image.bytes;
    job.size = image.size;
    job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, on_png_error, on_png_warning);
    if (job.png == nullptr) return nullptr;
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
    TextureHandle texture = nullptr;
    bool created = false;
    if (ok) {
        created = true;
        texture = platform.texture_create(number, static_cast<int>(job.width),
                                          static_cast<int>(job.height), job.use_alpha);
        ok = texture != nullptr;
    }
    bool locked = false;
    if (ok) {
        LockedSurface surface{};
        locked = platform.texture_lock(texture, surface);
        ok = locked && surface.bits != nullptr && make_packer(surface.format, job.packer);
        if (ok) {
            job.bits = static_cast<unsigned char*>(surface.bits);
            job.pitch = surface.pitch;
            // A surface is never smaller than asked for, but never write past one.
            job.out_width = std::min(surface.width, static_cast<int>(job.width));
            job.out_height = std::min(surface.height, static_cast<int>(job.height));
        }
    }
    if (ok) {
        if (job.palette_path) build_palette_table(job);
        ok = read_pixels(job);
    }
    if (locked) platform.texture_unlock(texture);
    if (ok && !job.use_alpha) {
        platform.texture_set_colour_key(
            texture, job.packer.pack(static_cast<std::uint8_t>(colour_key_rgb >> 16),
                                     static_cast<std::uint8_t>(colour_key_rgb >> 8),
                                     static_cast<std::uint8_t>(colour_key_rgb), 0));
    }
    if (!ok && created) platform.texture_free(number);

    png_destroy_read_struct(&job.png, job.info != nullptr ? &job.info : nullptr, nullptr);
    std::free(job.row);
    std::free(job.image);
    return ok ? texture : nullptr;
}

}  // namespace cw::png
