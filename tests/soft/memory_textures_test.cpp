// The textures every memory-backed device keeps (the software device's and
// the GL device's): registered by number, keyed, versioned, and never found
// again through a handle once released.
#include "platform/soft/memory_textures.h"

#include <gtest/gtest.h>

namespace cw {
namespace {

TEST(MemoryTextures, HandlesOfReleasedTexturesFindNothing) {
    MemoryTextures textures;
    textures.set_default_colour_key(0xFF00FF);
    TextureHandle first = textures.create(128, 4, 4, false);
    ASSERT_TRUE(first);
    LockedSurface surface{};
    ASSERT_TRUE(textures.lock(first, surface));
    EXPECT_EQ(surface.width, 4);
    EXPECT_EQ(surface.pitch, 16);
    EXPECT_EQ(surface.format.bits_per_pixel, 32);
    EXPECT_EQ(surface.format.alpha_mask, 0u);
    EXPECT_EQ(textures.at(128)->version, 0u);
    textures.unlock(first);
    EXPECT_EQ(textures.at(128)->version, 1u);  // written: a GL copy is out of date
    EXPECT_TRUE(textures.at(128)->has_colour_key);
    EXPECT_EQ(textures.at(128)->colour_key, 0xFF00FFu);

    // Creating under a number replaces what was there; the old handle is dead.
    TextureHandle second = textures.create(128, 8, 8, true);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_FALSE(textures.at(128)->has_colour_key);  // the alpha option takes no key
    EXPECT_FALSE(textures.lock(first, surface));
    ASSERT_TRUE(textures.lock(second, surface));
    EXPECT_EQ(surface.format.alpha_mask, 0xFF000000u);
    EXPECT_EQ(textures.created(), 2);
    EXPECT_EQ(textures.freed(), 1);

    EXPECT_TRUE(textures.free(128));
    EXPECT_FALSE(textures.lock(second, surface));
    EXPECT_FALSE(textures.free(128));  // nothing there: nothing happens
    EXPECT_FALSE(textures.create(1, 0, 4, false));
    EXPECT_FALSE(textures.create(1, 16385, 4, false));
    EXPECT_EQ(textures.stale_handle_uses(), 2);
    EXPECT_EQ(textures.alive(), 0);
}

// A texture the device still has bound outlives its release; every other
// texture goes when the display clears them all.
TEST(MemoryTextures, ClearReleasesAllButWhatIsStillHeld) {
    MemoryTextures textures;
    TextureHandle kept = textures.create(1, 2, 2, true);
    textures.create(130, 2, 2, false);
    std::shared_ptr<SoftwareTexture> bound = textures.find(kept);
    textures.clear();
    EXPECT_EQ(textures.alive(), 0);
    EXPECT_EQ(textures.freed(), 2);
    ASSERT_TRUE(bound);
    EXPECT_EQ(bound->width, 2);
    EXPECT_EQ(textures.find(kept), nullptr);
}

}  // namespace
}  // namespace cw
