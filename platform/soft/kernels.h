// The software device's blend kernels: the loops that write a rectangle's
// spans into the framebuffer, one table per instruction set. The processor's
// best table is chosen once, on first use; every table gives the same bytes,
// so the choice changes only the speed.
//
// Each kernel does dst = saturate(P + round(dst * Q / 255)) per colour
// channel, where P is the source term already scaled by its factor and Q the
// destination factor. A keyed pixel has P = 0 and Q = 255, which leaves dst
// exactly as it was. The top bytes of the target's pixels and of P and Q
// are 0, and stay so; the kernels agree only on such pixels.
//
// CHROMAWEAVE_KERNELS, read when the table is chosen, overrides the choice:
//   baseline (or scalar)  the portable kernels, plain C++
//   sse2                  at most SSE2
//   anything else, unset  the best the processor has
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// SSE2 and AVX2 kernels are built as platform/cpu_features.h says; the AVX2
// ones are used only when the processor has it.
#include "platform/cpu_features.h"

namespace cw {

// round(a * b / 255) for 8-bit a and b, exactly.
inline std::uint32_t mul255(std::uint32_t a, std::uint32_t b) {
    std::uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

struct SpanKernels {
    // n pixels of one span.
    void (*general)(std::uint32_t* dst, const std::uint32_t* p, const std::uint32_t* q, int n);
    // The same where the destination factor is one: only the saturated add.
    void (*add)(std::uint32_t* dst, const std::uint32_t* p, int n);
    // One span blended into `rows` rows `pitch` pixels apart. The add kernel
    // takes (and ignores) q, so the device holds either in one pointer.
    using Rows = void (*)(std::uint32_t* dst, std::ptrdiff_t pitch, int rows,
                          const std::uint32_t* p, const std::uint32_t* q, int n);
    Rows general_rows, add_rows;
};

enum class KernelSet { scalar, sse2, avx2 };

// The table the device draws with, chosen on first use.
const SpanKernels& span_kernels();
// The table a value of CHROMAWEAVE_KERNELS chooses on this processor (null
// reads as unset).
const SpanKernels& span_kernels_for_setting(const char* setting);
// One set's table, for tests and benchmarks; null when this build or this
// processor lacks it.
const SpanKernels* kernels_for(KernelSet set);

// A rows kernel made of a span kernel: the span blended into each row in turn.
template <auto span>
void rows_by_span(std::uint32_t* dst, std::ptrdiff_t pitch, int rows, const std::uint32_t* p,
                  [[maybe_unused]] const std::uint32_t* q, int n) {
    for (int r = 0; r < rows; ++r, dst += pitch) {
        if constexpr (std::is_invocable_v<decltype(span), std::uint32_t*, const std::uint32_t*,
                                          int>)
            span(dst, p, n);
        else
            span(dst, p, q, n);
    }
}

// The tables, one per file. A SIMD kernel hands the pixels left over from
// its vectors to the table below it.
extern const SpanKernels kScalarKernels;
#if defined(CW_HAVE_SSE2)
extern const SpanKernels kSse2Kernels;
#endif
#if defined(CW_HAVE_AVX2)
extern const SpanKernels kAvx2Kernels;
#endif

}  // namespace cw
