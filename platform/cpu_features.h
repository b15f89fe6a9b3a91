// What the compiler may assume of the processor, decided once for every
// file that has a vector path: SSE2 wherever the compiler may assume it (all
// of x86-64), so that path needs no run-time check; AVX2 only as a
// per-function target of GCC and Clang on x86, used where the processor has
// it. In WebAssembly built with SIMD, Emscripten gives SSE2's intrinsics as
// SIMD128, and the SSE2 paths are those. Elsewhere (other processors) only
// the portable paths are built.
#pragma once

#if defined(__SSE2__) || defined(_M_X64)
#define CW_HAVE_SSE2 1
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define CW_HAVE_AVX2 1
#endif
#endif
