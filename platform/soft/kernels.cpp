// Which kernel table the software device draws with.
#include "platform/soft/kernels.h"

#include <initializer_list>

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

const SpanKernels& span_kernels() {
    // The widest the processor has.
    static const SpanKernels& chosen = []() -> const SpanKernels& {
        for (KernelSet set : {KernelSet::avx2, KernelSet::sse2})
            if (const SpanKernels* kernels = kernels_for(set)) return *kernels;
        return kScalarKernels;
    }();
    return chosen;
}

}  // namespace cw
