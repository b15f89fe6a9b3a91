// The texture's life through one decode: libpng reads the header and
// chooses the path, the device creates and locks the surface, the rows go in
// (png_image_data.* for a plain palette image, libpng's rows otherwise, both
// through png_pixels.*), and the surface is unlocked and colour-keyed, or
// freed when anything failed.
#include "art/png_decode.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdlib>

#include "art/png_image_data.h"
#include "art/png_memory_reader.h"
#include "art/png_pixels.h"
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
    bool use_alpha;
    RowConverter converter;
};

void on_png_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void on_png_warning(png_structp, png_const_charp) {}

void convert_row(DecodeJob& job, const unsigned char* src, int y) {
    png::convert_row(job.converter, src, job.bits + static_cast<std::ptrdiff_t>(y) * job.pitch,
                     job.out_width);
}

// The fast path's rows go straight into the surface.
bool inflate_palette_rows(DecodeJob& job) {
    const PaletteRows image{job.data, job.size, job.pos, job.rowbytes, job.height};
    const RowSink sink{[](void* context, const unsigned char* row, std::size_t y) {
                           auto& j = *static_cast<DecodeJob*>(context);
                           if (y < static_cast<std::size_t>(j.out_height))
                               convert_row(j, row, static_cast<int>(y));
                       },
                       &job};
    return inflate_rows(image, sink);
}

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
    PaletteColour colours[256];
    count = std::clamp(count, 0, 256);
    for (int i = 0; i < count; ++i)
        colours[i] = PaletteColour{palette[i].red, palette[i].green, palette[i].blue};
    set_palette(job.converter, colours, palette != nullptr ? count : 0);
}

}  // namespace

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
        RowConverter& c = job.converter;
        ok = locked && surface.bits != nullptr && make_packer(surface.format, c.packer);
        if (ok) {
            job.bits = static_cast<unsigned char*>(surface.bits);
            job.pitch = surface.pitch;
            // A surface is never smaller than asked for, but never write past one.
            job.out_width = std::min(surface.width, static_cast<int>(job.width));
            job.out_height = std::min(surface.height, static_cast<int>(job.height));
            const PixelPacker& k = c.packer;
            const bool bgr_order = k.bytes == 4 && k.red.shift == 16 && k.red.bits == 8 &&
                                   k.green.shift == 8 && k.green.bits == 8 && k.blue.shift == 0 &&
                                   k.blue.bits == 8;
            const bool alpha_on_top = k.alpha.shift == 24 && k.alpha.bits == 8;
            c.kind = job.palette_path ? RowConverter::Kind::palette
                     : job.channels == 4 && bgr_order && (alpha_on_top || k.alpha.bits == 0)
                         ? RowConverter::Kind::bgra
                         : RowConverter::Kind::bgr;
            c.bit_depth = job.bit_depth;
            c.channels = job.channels;
            c.use_alpha = job.use_alpha;
            c.keep_alpha_byte = job.use_alpha && alpha_on_top;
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
            texture, job.converter.packer.pack(static_cast<std::uint8_t>(colour_key_rgb >> 16),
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
