// The portable kernels: plain C++, the reference the SIMD kernels are held to
// and the last of the fallbacks.
#include <algorithm>

#include "platform/soft/kernels.h"

namespace cw {
namespace {

void blend_span_general(std::uint32_t* dst, const std::uint32_t* p, const std::uint32_t* q, int n) {
    for (int i = 0; i < n; ++i) {
        std::uint32_t d = dst[i], s = p[i], f = q[i], out = 0;
        for (int c = 0; c < 24; c += 8) {
            std::uint32_t v = ((s >> c) & 0xFF) + mul255((d >> c) & 0xFF, (f >> c) & 0xFF);
            out |= std::min(v, 255u) << c;
        }
        dst[i] = out;
    }
}

void blend_span_add(std::uint32_t* dst, const std::uint32_t* p, int n) {
    for (int i = 0; i < n; ++i) {
        std::uint32_t d = dst[i], s = p[i], out = 0;
        for (int c = 0; c < 24; c += 8) {
            std::uint32_t v = ((s >> c) & 0xFF) + ((d >> c) & 0xFF);
            out |= std::min(v, 255u) << c;
        }
        dst[i] = out;
    }
}

}  // namespace

constinit const SpanKernels kScalarKernels{blend_span_general, blend_span_add,
                                           rows_by_span<blend_span_general>,
                                           rows_by_span<blend_span_add>};

}  // namespace cw
