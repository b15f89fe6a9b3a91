// Which kernel table the software device draws with.
#include "platform/soft/kernels.h"

#include <cstdlib>
#include <string_view>

namespace cw {

const SpanKernels* kernels_for(KernelSet set) {
    switch (set) {
        case KernelSet::scalar:
            return &kScalarKernels;
        case KernelSet::sse2:
#if defined(CW_HAVE_SSE2)
            return &kSse2Kernels;
#else
            return nullptr;
#endif
        case KernelSet::avx2:
#if defined(CW_HAVE_AVX2)
            // libgcc's test also checks that the system saves the upper
            // halves of the vector registers.
            __builtin_cpu_init();
            if (__builtin_cpu_supports("avx2")) return &kAvx2Kernels;
#endif
            return nullptr;
    }
    return nullptr;
}

const SpanKernels& span_kernels_for_setting(const char* setting) {
    const std::string_view value = setting != nullptr ? setting : "";
    if (value == "baseline" || value == "scalar") return kScalarKernels;
    if (value != "sse2")
        if (const SpanKernels* avx2 = kernels_for(KernelSet::avx2)) return *avx2;
    if (const SpanKernels* sse2 = kernels_for(KernelSet::sse2)) return *sse2;
    return kScalarKernels;
}

const SpanKernels& span_kernels() {
    static const SpanKernels& chosen = span_kernels_for_setting(std::getenv("CHROMAWEAVE_KERNELS"));
    return chosen;
}

}  // namespace cw
