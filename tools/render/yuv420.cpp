#include "tools/render/yuv420.h"

#include <algorithm>

#include "platform/cpu_features.h"

#if defined(CW_HAVE_SSE2)
#include <emmintrin.h>
#endif

namespace cw::render_tool {

namespace {

inline int red(std::uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }
inline int green(std::uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
inline int blue(std::uint32_t c) { return static_cast<int>(c & 0xFF); }

// The integer form of BT.601's studio-range matrix, rounded to nearest.
inline std::uint8_t luma(int r, int g, int b) {
    return static_cast<std::uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
}
inline std::uint8_t chroma_u(int r, int g, int b) {
    return static_cast<std::uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
}
inline std::uint8_t chroma_v(int r, int g, int b) {
    return static_cast<std::uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
}

// Cb and Cr of a 2x2 block from the average of its four pixels.
inline void block_chroma(const std::uint32_t (&c)[4], std::uint8_t& u, std::uint8_t& v) {
    int r = 0, g = 0, b = 0;
    for (const std::uint32_t p : c) {
        r += red(p);
        g += green(p);
        b += blue(p);
    }
    r = (r + 2) / 4;
    g = (g + 2) / 4;
    b = (b + 2) / 4;
    u = chroma_u(r, g, b);
    v = chroma_v(r, g, b);
}

inline std::uint32_t pixel(const FrameView& f, int x, int y) {
    if (x >= f.width || y >= f.height) return 0;
    return f.at(x, y);
}

// Y' of one row of n pixels.
void luma_row(const std::uint32_t* row, int n, std::uint8_t* out) {
    int x = 0;
#if defined(CW_HAVE_SSE2)
    // madd takes B*25 + G*129 and R*66 + X*0 of each pixel in one go; the
    // two halves are then gathered and added.
    const __m128i coefficients = _mm_setr_epi16(25, 129, 66, 0, 25, 129, 66, 0);
    const __m128i zero = _mm_setzero_si128();
    const __m128i round = _mm_set1_epi32(128);
    const __m128i offset = _mm_set1_epi16(16);
    auto four = [&](const std::uint32_t* p) {
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi8(px, zero), coefficients);
        const __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi8(px, zero), coefficients);
        const __m128 a = _mm_castsi128_ps(lo), b = _mm_castsi128_ps(hi);
        const __m128i even = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
        return _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(even, odd), round), 8);
    };
    for (; x + 16 <= n; x += 16) {
        const __m128i a = _mm_packs_epi32(four(row + x), four(row + x + 4));
        const __m128i b = _mm_packs_epi32(four(row + x + 8), four(row + x + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_packus_epi16(_mm_add_epi16(a, offset), _mm_add_epi16(b, offset)));
    }
#endif
    for (; x < n; ++x) {
        const std::uint32_t c = row[x];
        out[x] = luma(red(c), green(c), blue(c));
    }
}

// Cb and Cr of one block row from its two pixel rows (the same row twice
// at an odd bottom edge); an odd right edge repeats the last column.
void chroma_row(const std::uint32_t* top, const std::uint32_t* bottom, int width, std::uint8_t* u,
                std::uint8_t* v) {
    const int pairs = width / 2;
    int cx = 0;
#if defined(CW_HAVE_SSE2)
    // Two blocks at a time: the four channel sums of each block in 16 bits,
    // then the two matrices' rows by madd.
    const __m128i zero = _mm_setzero_si128();
    const __m128i two = _mm_set1_epi16(2);
    const __m128i u_coefficients = _mm_setr_epi16(112, -74, -38, 0, 112, -74, -38, 0);
    const __m128i v_coefficients = _mm_setr_epi16(-18, -94, 112, 0, -18, -94, 112, 0);
    const __m128i round = _mm_set1_epi32(128);
    auto gather = [](__m128i m) {  // (a, b, c, d) -> a + b, c + d in lanes 0 and 2
        return _mm_add_epi32(m, _mm_srli_epi64(m, 32));
    };
    for (; cx + 4 <= pairs; cx += 4) {
        const __m128i t0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 2 * cx));
        const __m128i t1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 2 * cx + 4));
        const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 2 * cx));
        const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 2 * cx + 4));
        // Each 64-bit half: one pixel's four channels, top plus bottom.
        const __m128i s0 =
            _mm_add_epi16(_mm_unpacklo_epi8(t0, zero), _mm_unpacklo_epi8(b0, zero));  // px 0, 1
        const __m128i s1 =
            _mm_add_epi16(_mm_unpackhi_epi8(t0, zero), _mm_unpackhi_epi8(b0, zero));  // px 2, 3
        const __m128i s2 =
            _mm_add_epi16(_mm_unpacklo_epi8(t1, zero), _mm_unpacklo_epi8(b1, zero));  // px 4, 5
        const __m128i s3 =
            _mm_add_epi16(_mm_unpackhi_epi8(t1, zero), _mm_unpackhi_epi8(b1, zero));  // px 6, 7
        // Blocks 0 and 1, then 2 and 3: the left pixel's half plus the right one's.
        const __m128i blocks01 = _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi64(s0, s1), _mm_unpackhi_epi64(s0, s1)),
                          two),
            2);
        const __m128i blocks23 = _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi64(s2, s3), _mm_unpackhi_epi64(s2, s3)),
                          two),
            2);
        auto component = [&](const __m128i& coefficients, std::uint8_t* out) {
            // Lanes 0 and 2 of each hold a block's sum.
            const __m128i a = gather(_mm_madd_epi16(blocks01, coefficients));
            const __m128i b = gather(_mm_madd_epi16(blocks23, coefficients));
            const __m128i four = _mm_castps_si128(
                _mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
            const __m128i value =
                _mm_add_epi32(_mm_srai_epi32(_mm_add_epi32(four, round), 8), round);
            const __m128i bytes =
                _mm_packus_epi16(_mm_packs_epi32(value, zero), zero);  // 16-240: no clamping
            const int packed = _mm_cvtsi128_si32(bytes);
            out[cx] = static_cast<std::uint8_t>(packed);
            out[cx + 1] = static_cast<std::uint8_t>(packed >> 8);
            out[cx + 2] = static_cast<std::uint8_t>(packed >> 16);
            out[cx + 3] = static_cast<std::uint8_t>(packed >> 24);
        };
        component(u_coefficients, u);
        component(v_coefficients, v);
    }
#endif
    const int blocks = (width + 1) / 2;
    for (; cx < blocks; ++cx) {
        const int x0 = 2 * cx, x1 = std::min(2 * cx + 1, width - 1);
        const std::uint32_t c[4] = {top[x0], top[x1], bottom[x0], bottom[x1]};
        block_chroma(c, u[cx], v[cx]);
    }
}

}  // namespace

void convert_block_rows_reference(const FrameView& frame, int width, int height,
                                  const Yuv420Planes& out, int first, int end) {
    const int cw = (width + 1) / 2;
    for (int y = 2 * first; y < std::min(2 * end, height); ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = pixel(frame, x, y);
            out.y[y * out.y_stride + x] = luma(red(c), green(c), blue(c));
        }
    for (int cy = first; cy < end; ++cy) {
        for (int cx = 0; cx < cw; ++cx) {
            std::uint32_t c[4];
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const int x = cx * 2 + dx < width ? cx * 2 + dx : width - 1;
                    const int y = cy * 2 + dy < height ? cy * 2 + dy : height - 1;
                    c[2 * dy + dx] = pixel(frame, x, y);
                }
            }
            block_chroma(c, out.u[cy * out.chroma_stride + cx], out.v[cy * out.chroma_stride + cx]);
        }
    }
}

void convert_block_rows(const FrameView& frame, int width, int height, const Yuv420Planes& out,
                        int first, int end) {
    // Only a frame of the stream's own size has every pixel it reads; the
    // rare other one takes the careful path.
    if (frame.width != width || frame.height != height || frame.pixels == nullptr) {
        convert_block_rows_reference(frame, width, height, out, first, end);
        return;
    }
    for (int cy = first; cy < end; ++cy) {
        const int y0 = 2 * cy, y1 = std::min(2 * cy + 1, height - 1);
        const std::uint32_t* top = frame.pixels + static_cast<std::ptrdiff_t>(y0) * frame.pitch;
        const std::uint32_t* bottom = frame.pixels + static_cast<std::ptrdiff_t>(y1) * frame.pitch;
        luma_row(top, width, out.y + y0 * out.y_stride);
        if (y1 != y0) luma_row(bottom, width, out.y + y1 * out.y_stride);
        chroma_row(top, bottom, width, out.u + cy * out.chroma_stride,
                   out.v + cy * out.chroma_stride);
    }
}

void convert_frame(const FrameView& frame, int width, int height, const Yuv420Planes& out,
                   BandPool* pool) {
    const int block_rows = (height + 1) / 2;
    if (pool == nullptr) {
        convert_block_rows(frame, width, height, out, 0, block_rows);
        return;
    }
    struct Job {
        const FrameView& frame;
        int width, height;
        const Yuv420Planes& out;
    } job{frame, width, height, out};
    // A few chunks per thread even out the ones a busy core holds up.
    const int chunk = std::max(1, block_rows / (pool->threads() * 4));
    pool->run(
        block_rows, chunk,
        [](void* context, int, int begin, int end) {
            const Job& j = *static_cast<const Job*>(context);
            convert_block_rows(j.frame, j.width, j.height, j.out, begin, end);
        },
        &job);
}

}  // namespace cw::render_tool
