// The SSE2 kernels: four pixels at a time, the rest by the portable kernels.
#include "platform/soft/kernels.h"

#if defined(CW_HAVE_SSE2)
#include <emmintrin.h>

namespace cw {
namespace {

void blend_span_general(std::uint32_t* dst, const std::uint32_t* p, const std::uint32_t* q, int n) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(128);
    const __m128i by257 = _mm_set1_epi16(257);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + i));
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // t = d * f + 128 stays below 65536, so 16-bit lanes hold it unsigned,
        // and (t * 257) >> 16 is the same exact rounding as (t + (t >> 8)) >> 8.
        __m128i lo = _mm_add_epi16(
            _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(f, zero)), half);
        __m128i hi = _mm_add_epi16(
            _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(f, zero)), half);
        lo = _mm_mulhi_epu16(lo, by257);
        hi = _mm_mulhi_epu16(hi, by257);
        __m128i r = _mm_adds_epu8(_mm_packus_epi16(lo, hi), s);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), r);
    }
    if (i < n) kScalarKernels.general(dst + i, p + i, q + i, n - i);
}

void blend_span_add(std::uint32_t* dst, const std::uint32_t* p, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_adds_epu8(d, s));
    }
    if (i < n) kScalarKernels.add(dst + i, p + i, n - i);
}

}  // namespace

constinit const SpanKernels kSse2Kernels{blend_span_general, blend_span_add,
                                         rows_by_span<blend_span_general>,
                                         rows_by_span<blend_span_add>};

}  // namespace cw
#endif
