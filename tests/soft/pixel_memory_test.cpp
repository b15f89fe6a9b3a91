// Framebuffer and surface memory: zeroed blocks read as zero whatever was
// released before, released surfaces are kept for reuse (two at most), and
// framebuffers are never kept.
#include "platform/soft/pixel_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace cw::test {
namespace {

constexpr std::size_t kTexture = 1024 * 1024;  // an art surface
constexpr std::size_t kScreen = 1920 * 1080;   // a full-screen framebuffer

bool all_zero(const PixelMemory& m) {
    return std::all_of(m.begin(), m.end(), [](std::uint32_t v) { return v == 0; });
}

TEST(PixelMemory, ZeroedBlocksAreZeroEvenAfterADirtyBlockOfTheSameSizeIsReleased) {
    for (std::size_t count : {std::size_t{1}, std::size_t{640 * 352}, kTexture, kScreen}) {
        PixelMemory dirty = PixelMemory::uninitialised(count);
        ASSERT_EQ(dirty.size(), count);
        std::fill(dirty.begin(), dirty.end(), 0xDEADBEEFu);
        dirty.reset();
        EXPECT_TRUE(dirty.empty());
        PixelMemory clean = PixelMemory::zeroed(count);
        ASSERT_EQ(clean.size(), count);
        EXPECT_TRUE(all_zero(clean)) << count;
        std::fill(clean.begin(), clean.end(), 1u);  // the whole block is writable
    }
}

TEST(PixelMemory, ReleasedSurfacesAreKeptTwoAtMostAndFramebuffersNever) {
    std::vector<PixelMemory> surfaces;
    for (int i = 0; i < 4; ++i) surfaces.push_back(PixelMemory::uninitialised(kTexture));
    surfaces.clear();
    EXPECT_LE(PixelMemory::kept_blocks(), 2u);
    const std::size_t kept = PixelMemory::kept_blocks(), bytes = PixelMemory::kept_bytes();

    PixelMemory screen = PixelMemory::zeroed(kScreen);
    screen.reset();
    EXPECT_EQ(PixelMemory::kept_blocks(), kept);
    EXPECT_EQ(PixelMemory::kept_bytes(), bytes);

    // A kept surface goes to the next surface of its size (where blocks are
    // kept at all: not under the address sanitizer).
    if (kept > 0) {
        PixelMemory again = PixelMemory::uninitialised(kTexture);
        EXPECT_EQ(PixelMemory::kept_blocks(), kept - 1);
        EXPECT_NE(again.data(), nullptr);
    }
}

TEST(PixelMemory, MovesHandOverTheBlockAndEmptyRequestsGiveNothing) {
    PixelMemory a = PixelMemory::zeroed(16);
    std::uint32_t* at = a.data();
    PixelMemory b = std::move(a);
    EXPECT_TRUE(a.empty());  // NOLINT(bugprone-use-after-move): moved-from is empty
    EXPECT_EQ(b.data(), at);
    b[15] = 7;
    EXPECT_EQ(b[15], 7u);
    EXPECT_TRUE(PixelMemory::zeroed(0).empty());
    EXPECT_TRUE(PixelMemory::uninitialised(SIZE_MAX / 2).empty());
}

}  // namespace
}  // namespace cw::test
