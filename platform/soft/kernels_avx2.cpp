// The AVX2 kernels: eight pixels at a time, the rest by the SSE2 kernels.
// Each function carries its own target attribute rather than the file being
// built with -mavx2: that way nothing else the file compiles (an inline
// function from a header, kept out of line and merged with other files'
// copies by the linker) can come out as AVX2 code that a processor without
// it would run.
#include "platform/soft/kernels.h"

#if defined(CW_HAVE_AVX2)
#include <immintrin.h>

#define CW_AVX2 __attribute__((target("avx2")))

namespace cw {
namespace {

// Unpacking and packing both work within 128-bit halves, so the pixels come
// back in their order. The rounding is the SSE2 kernels'.
CW_AVX2 inline __m256i blend8(__m256i d, __m256i f_lo, __m256i f_hi, __m256i s) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i half = _mm256_set1_epi16(128);
    const __m256i by257 = _mm256_set1_epi16(257);
    __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), f_lo), half);
    __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), f_hi), half);
    lo = _mm256_mulhi_epu16(lo, by257);
    hi = _mm256_mulhi_epu16(hi, by257);
    return _mm256_adds_epu8(_mm256_packus_epi16(lo, hi), s);
}

CW_AVX2 inline __m256i load8(const std::uint32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

CW_AVX2 inline void store8(std::uint32_t* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

CW_AVX2 void blend_span_general(std::uint32_t* dst, const std::uint32_t* p, const std::uint32_t* q,
                                int n) {
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i f = load8(q + i);
        store8(dst + i, blend8(load8(dst + i), _mm256_unpacklo_epi8(f, zero),
                               _mm256_unpackhi_epi8(f, zero), load8(p + i)));
    }
    if (i < n) kSse2Kernels.general(dst + i, p + i, q + i, n - i);
}

CW_AVX2 void blend_span_add(std::uint32_t* dst, const std::uint32_t* p, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8) store8(dst + i, _mm256_adds_epu8(load8(dst + i), load8(p + i)));
    if (i < n) kSse2Kernels.add(dst + i, p + i, n - i);
}

// Each group of eight terms is loaded once and applied down the rows.
CW_AVX2 void blend_rows_general(std::uint32_t* dst, std::ptrdiff_t pitch, int rows,
                                const std::uint32_t* p, const std::uint32_t* q, int n) {
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i f = load8(q + i), s = load8(p + i);
        const __m256i f_lo = _mm256_unpacklo_epi8(f, zero), f_hi = _mm256_unpackhi_epi8(f, zero);
        std::uint32_t* row = dst + i;
        for (int r = 0; r < rows; ++r, row += pitch) store8(row, blend8(load8(row), f_lo, f_hi, s));
    }
    if (i < n) kSse2Kernels.general_rows(dst + i, pitch, rows, p + i, q + i, n - i);
}

CW_AVX2 void blend_rows_add(std::uint32_t* dst, std::ptrdiff_t pitch, int rows,
                            const std::uint32_t* p, const std::uint32_t* q, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i s = load8(p + i);
        std::uint32_t* row = dst + i;
        for (int r = 0; r < rows; ++r, row += pitch) store8(row, _mm256_adds_epu8(load8(row), s));
    }
    if (i < n) kSse2Kernels.add_rows(dst + i, pitch, rows, p + i, q + i, n - i);
}

}  // namespace

constinit const SpanKernels kAvx2Kernels{blend_span_general, blend_span_add, blend_rows_general,
                                         blend_rows_add};

}  // namespace cw
#endif
