// The software device's kernel tables: every SIMD kernel gives the portable
// kernel's bytes for spans of every length around the vector widths, at every
// alignment of destination and terms; and CHROMAWEAVE_KERNELS's values pick
// the table they name.
#include "platform/soft/kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace cw {
namespace {

constexpr int kLengths[] = {0, 1, 2, 3, 4, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 1001};
constexpr int kOffsets = 8;  // elements from a 64-byte boundary
constexpr int kRows = 3;

struct Kernel {
    const char* name;
    // One call of the kernel on `dst`; span kernels ignore the pitch.
    void (*run)(const SpanKernels& k, std::uint32_t* dst, std::ptrdiff_t pitch,
                const std::uint32_t* p, const std::uint32_t* q, int n);
};

const Kernel kKernels[] = {
    {"general", [](const SpanKernels& k, std::uint32_t* dst, std::ptrdiff_t, const std::uint32_t* p,
                   const std::uint32_t* q, int n) { k.general(dst, p, q, n); }},
    {"add", [](const SpanKernels& k, std::uint32_t* dst, std::ptrdiff_t, const std::uint32_t* p,
               const std::uint32_t*, int n) { k.add(dst, p, n); }},
    {"general_rows",
     [](const SpanKernels& k, std::uint32_t* dst, std::ptrdiff_t pitch, const std::uint32_t* p,
        const std::uint32_t* q, int n) { k.general_rows(dst, pitch, kRows, p, q, n); }},
    {"add_rows",
     [](const SpanKernels& k, std::uint32_t* dst, std::ptrdiff_t pitch, const std::uint32_t* p,
        const std::uint32_t* q, int n) { k.add_rows(dst, pitch, kRows, p, q, n); }},
};

// Pixels whose channels are 0x00 and 0xFF a quarter of the time each, which
// is where rounding and saturation go wrong, and anything otherwise. The top
// bytes are 0, as the device keeps them.
std::vector<std::uint32_t> random_pixels(std::mt19937& rng, std::size_t count) {
    std::vector<std::uint32_t> out(count);
    for (std::uint32_t& pixel : out)
        for (int c = 0; c < 3; ++c) {
            const std::uint32_t r = rng();
            const std::uint32_t value = r % 4 == 0 ? 0x00 : r % 4 == 1 ? 0xFF : (r >> 8) & 0xFF;
            pixel |= value << (8 * c);
        }
    return out;
}

// A buffer whose element 0 sits on a 64-byte boundary.
class AlignedBuffer {
public:
    explicit AlignedBuffer(std::size_t count) : storage_(count + 16) {
        void* at = storage_.data();
        std::size_t space = storage_.size() * sizeof(std::uint32_t);
        base_ =
            static_cast<std::uint32_t*>(std::align(64, count * sizeof(std::uint32_t), at, space));
    }
    std::uint32_t* data() { return base_; }

private:
    std::vector<std::uint32_t> storage_;
    std::uint32_t* base_;
};

class SimdKernels : public ::testing::TestWithParam<KernelSet> {};

TEST_P(SimdKernels, GiveTheBaselineBytes) {
    const SpanKernels* simd = kernels_for(GetParam());
    if (simd == nullptr) GTEST_SKIP() << "this build or processor has no such kernels";
    const SpanKernels* baseline = kernels_for(KernelSet::scalar);
    ASSERT_NE(baseline, nullptr);

    std::mt19937 rng(0x5eed);
    for (int n : kLengths) {
        // Rows a few pixels wider than the span at its largest offset: what
        // lies between and after them must stay as it was.
        const std::ptrdiff_t pitch = n + kOffsets + 5;
        const std::size_t size = static_cast<std::size_t>(kRows * pitch);
        const std::vector<std::uint32_t> picture = random_pixels(rng, size);
        AlignedBuffer p(size), q(size), expected(size), actual(size);
        const std::vector<std::uint32_t> p_values = random_pixels(rng, size);
        const std::vector<std::uint32_t> q_values = random_pixels(rng, size);
        std::copy(p_values.begin(), p_values.end(), p.data());
        std::copy(q_values.begin(), q_values.end(), q.data());
        for (const Kernel& kernel : kKernels)
            for (int dst_at = 0; dst_at < kOffsets; ++dst_at)
                for (int terms_at = 0; terms_at < kOffsets; ++terms_at) {
                    std::copy(picture.begin(), picture.end(), expected.data());
                    std::copy(picture.begin(), picture.end(), actual.data());
                    // P and Q at different alignments from each other too.
                    const std::uint32_t* pn = p.data() + terms_at;
                    const std::uint32_t* qn = q.data() + (kOffsets - 1 - terms_at);
                    kernel.run(*baseline, expected.data() + dst_at, pitch, pn, qn, n);
                    kernel.run(*simd, actual.data() + dst_at, pitch, pn, qn, n);
                    const auto [e, a] =
                        std::mismatch(expected.data(), expected.data() + size, actual.data());
                    ASSERT_EQ(e, expected.data() + size)
                        << kernel.name << ", " << n << " pixels, destination at +" << dst_at
                        << ", terms at +" << terms_at << ": element " << (e - expected.data())
                        << " is " << std::hex << *a << ", baseline " << *e;
                }
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, SimdKernels, ::testing::Values(KernelSet::sse2, KernelSet::avx2),
                         [](const ::testing::TestParamInfo<KernelSet>& param) {
                             return std::string(param.param == KernelSet::sse2 ? "sse2" : "avx2");
                         });

TEST(KernelChoice, SettingCapsTheFallbackChain) {
    const SpanKernels* scalar = kernels_for(KernelSet::scalar);
    const SpanKernels* sse2 = kernels_for(KernelSet::sse2);
    const SpanKernels* avx2 = kernels_for(KernelSet::avx2);
    const SpanKernels* up_to_sse2 = sse2 != nullptr ? sse2 : scalar;
    const SpanKernels* best = avx2 != nullptr ? avx2 : up_to_sse2;
    const struct {
        const char* setting;
        const SpanKernels* expected;
    } cases[] = {
        {nullptr, best},      {"", best},         {"avx2", best},       {"Baseline", best},
        {"baseline", scalar}, {"scalar", scalar}, {"sse2", up_to_sse2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(&span_kernels_for_setting(c.setting), c.expected)
            << (c.setting ? c.setting : "(unset)");
    // The device's table is the one the environment names.
    EXPECT_EQ(&span_kernels(), &span_kernels_for_setting(std::getenv("CHROMAWEAVE_KERNELS")));
}

}  // namespace
}  // namespace cw
