/*
 * Turns decoded PNG rows into surface pixels, one row per call. A RowConverter carries the
 * choices: convert_row first splits off the plain B G R A copy, then picks a template by bytes per
 * pixel, and palette rows pick a further one by bit depth, so the pixel loops run without those
 * tests. make_packer has to fill the packer and the bit depth has to be set before set_palette,
 * which builds its tables from both; palette rows then read only those tables.
 */
#include "art/png_pixels.h"

#include <cstddef>
#include <cstring>

#include "platform/cpu_features.h"

#if defined(CW_HAVE_SSE2)
#include <emmintrin.h>
#endif

namespace cw::png {

namespace {

// Writes the low `Bytes` bytes of the pixel. memcpy is used because `dst` need not be aligned for
// a 16- or 32-bit store; three-byte pixels go out low byte first and touch nothing past the third.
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
                // _mm_stream_si128 faults on an address that is not 16-byte aligned, so such a row
                // is left whole to the pair loop below. Each step writes 16 bytes, which keeps
                // `dst` aligned.
                if ((reinterpret_cast<std::uintptr_t>(dst) & 15) == 0) {
                    for (; x + 3 < width; x += 4, dst += 4 * Bytes) {
                        const unsigned char* two = src + (x >> 1);
                        // _mm_set_epi64x takes the high half first, so the second source byte is
                        // passed first to land at the higher address.
                        __m128i both = _mm_set_epi64x(static_cast<long long>(pairs[two[1]]),
                                                      static_cast<long long>(pairs[two[0]]));
                        _mm_stream_si128(reinterpret_cast<__m128i*>(dst), both);
                    }
                }
            }
#endif
            // Carries on from wherever the streaming loop stopped. With width 7, that loop does
            // pixels 0 to 3, this one 4 and 5, and the line after the branches does pixel 6. At
            // two bytes per pixel only the first four bytes of a pair are copied.
            for (; x + 1 < width; x += 2, dst += 2 * Bytes)
                std::memcpy(dst, &pairs[src[x >> 1]], 2 * Bytes);
        } else {
            for (; x + 1 < width; x += 2, dst += 2 * Bytes) {
                unsigned byte = src[x >> 1];
                store<Bytes>(dst, table[byte >> 4]);
                store<Bytes>(dst + Bytes, table[byte & 15]);
            }
        }
        // An odd width ends in half a byte, and the leftmost pixel of a byte sits in its high four
        // bits.
        if (x < width) store<Bytes>(dst, table[src[x >> 1] >> 4]);
    } else {
        constexpr unsigned mask = (1u << Depth) - 1;
        for (int x = 0; x < width; ++x, dst += Bytes) {
            // Pixels are packed from the high bits down. For depth 2 and x = 5, `bit` is 10: byte
            // 1, shifted right by 8 - 2 - 2 = 4, masked with 3.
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
        // Clears the byte at the highest address on a little-endian machine, which is the fourth
        // one.
        pixel &= 0x00FFFFFFu;
        std::memcpy(dst + i, &pixel, 4);
    }
}

template <int Bytes>
void convert_row_of(const RowConverter& c, const unsigned char* src, unsigned char* dst, int w) {
    if (c.kind == RowConverter::Kind::palette)
        map_indices_at_depth<Bytes>(src, dst, w, c.bit_depth, c.table, c.pairs);
    else
        convert_bgr<Bytes>(src, dst, w, c.channels, c.use_alpha, c.packer);
}

}  // namespace

void convert_row(const RowConverter& c, const unsigned char* src, unsigned char* dst, int w) {
    if (c.kind == RowConverter::Kind::bgra) {
        copy_bgra(src, dst, w, c.keep_alpha_byte);
        return;
    }
    switch (c.packer.bytes) {
        case 2:
            convert_row_of<2>(c, src, dst, w);
            break;
        case 3:
            convert_row_of<3>(c, src, dst, w);
            break;
        default:
            convert_row_of<4>(c, src, dst, w);
            break;
    }
}

// Fills all 256 entries whatever `count` is, so no index byte in the image can reach an unset one;
// a null palette gives all black.
void set_palette(RowConverter& c, const PaletteColour* palette, int count) {
    for (int i = 0; i < 256; ++i) {
        PaletteColour colour{0, 0, 0};
        if (palette != nullptr && i < count) colour = palette[i];
        c.table[i] = c.packer.pack(colour.red, colour.green, colour.blue, 0);
    }
    // The same condition under which map_indices reads `pairs`; otherwise they are left unset.
    if (c.bit_depth != 4 || (c.packer.bytes != 2 && c.packer.bytes != 4)) return;
    for (int byte = 0; byte < 256; ++byte) {
        // Built as bytes and copied whole, so the left pixel comes first in memory on any byte
        // order. Two-byte pixels fill four bytes and the rest stay zero.
        unsigned char both[8] = {};
        if (c.packer.bytes == 4) {
            store<4>(both, c.table[byte >> 4]);
            store<4>(both + 4, c.table[byte & 15]);
        } else {
            store<2>(both, c.table[byte >> 4]);
            store<2>(both + 2, c.table[byte & 15]);
        }
        std::memcpy(&c.pairs[byte], both, 8);
    }
}

std::uint32_t PixelPacker::pack(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                std::uint8_t a) const {
    return pack_channel(r, red) | pack_channel(g, green) | pack_channel(b, blue) |
           pack_channel(a, alpha);
}

// On false `out` is left untouched.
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

}  // namespace cw::png
