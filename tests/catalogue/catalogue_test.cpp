// The image table's slot states and the textures they own, against the
// recording fake.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "art/catalogue.h"
#include "fake/fake_platform.h"
#include "shell/program.h"

namespace cw {
namespace {

using test::FakePlatform;

// Each test gets a new fake and a Program that holds its address, so fake must stay declared
// before p. The tests set slot flags by hand, call the catalogue functions and then compare the
// fake's recorded calls. A slot's texture number is 128 plus the slot.
class Catalogue : public ::testing::Test {
protected:
    FakePlatform fake;
    Program p{&fake};

    void SetUp() override {
        p.catalogue.image_table.assign(kImageTableSize, ImageSlot{});
        setup_image_catalogue(p);
    }
    ImageSlot& slot(int s) { return p.catalogue.image_table[static_cast<std::size_t>(s)]; }
    std::vector<std::string> created() const { return fake.calls_starting("texture_create"); }
};

TEST_F(Catalogue, RegistersTheAtlasAndTheFortyTwoArtStreamsInStorageOrder) {
    // Stream 0 is the atlas, so slot s takes stream s + 1 and slot 41 takes stream 42.
    const ImageData* images = embedded_images();
    EXPECT_EQ(p.catalogue.atlas_image, &images[0]);
    EXPECT_EQ(p.catalogue.last_image_index, 41);
    for (int s = 0; s <= 41; ++s) {
        EXPECT_EQ(slot(s).image_data, &images[s + 1]) << "slot " << s;
        EXPECT_EQ(slot(s).wanted, 0);
        EXPECT_EQ(slot(s).loaded, 0);
    }
    for (int s = 42; s < kImageTableSize; ++s) EXPECT_EQ(slot(s).image_data, nullptr);
    EXPECT_TRUE(fake.calls.empty()) << "registering creates no texture";
}

TEST_F(Catalogue, SetupGrowsATableThatIsTooShort) {
    // This Program has not had the fixture's assign, so setup has to bring the table to full size
    // itself.
    Program fresh{&fake};
    setup_image_catalogue(fresh);
    ASSERT_EQ(fresh.catalogue.image_table.size(), static_cast<std::size_t>(kImageTableSize));
    EXPECT_EQ(fresh.catalogue.image_table[41].image_data, &embedded_images()[42]);
}

TEST_F(Catalogue, SlotGoesFromIdleToWantedToLoadedOnce) {
    // Slots 5 and 30 should come out as textures 133 and 158.
    slot(5).wanted = 1;
    slot(30).wanted = 1;
    ensure_textures(p);
    EXPECT_EQ(created(), (std::vector<std::string>{"texture_create 133 1024 1024 0",
                                                    "texture_create 158 1024 1024 0"}));
    for (int s : {5, 30}) {
        EXPECT_EQ(slot(s).loaded, 1);
        EXPECT_EQ(fake.texture_number(slot(s).texture), 128 + s);
    }
    EXPECT_EQ(slot(6).loaded, 0);

    // Without emptying the log, the two creations above would still be found by the check below.
    fake.clear_calls();
    ensure_textures(p);
    EXPECT_TRUE(created().empty()) << "a loaded slot is not created again";

    release_image_texture(p, 5);
    EXPECT_EQ(fake.calls_starting("texture_free"), std::vector<std::string>{"texture_free 133"});
    EXPECT_EQ(slot(5).wanted, 0);
    EXPECT_EQ(slot(5).loaded, 0);
    EXPECT_EQ(slot(5).texture, kNoTexture);
    EXPECT_EQ(fake.textures.count(133), 0u);
    // Releasing slot 5 must leave slot 30's texture registered.
    EXPECT_EQ(fake.textures.count(158), 1u);
}

TEST_F(Catalogue, ReleasingASlotThatWasNeverLoadedOnlyReturnsItToIdle) {
    slot(9).wanted = 1;
    slot(9).draw_pending = 1;
    release_image_texture(p, 9);
    EXPECT_TRUE(fake.calls.empty()) << "nothing is registered under 137";
    EXPECT_EQ(slot(9).wanted, 0);
    EXPECT_EQ(slot(9).loaded, 0);
    EXPECT_EQ(slot(9).draw_pending, 0);
    // The release cleared wanted, so this pass has nothing to create for slot 9.
    ensure_textures(p);
    EXPECT_TRUE(created().empty());
}

TEST_F(Catalogue, FocusLossKeepsSlotsWantedAndTheNextFrameRecreatesExactlyThose) {
    for (int s : {2, 17, 41}) slot(s).wanted = 1;
    ensure_textures(p);
    slot(25).wanted = 1;  // claimed after the last frame: wanted, not loaded
    // The atlas texture is made here by hand because ensure_textures handles only the art slots.
    // It is the "texture_free 1" expected below.
    p.catalogue.atlas_texture = create_texture(p, kAtlasTextureNumber, *p.catalogue.atlas_image, true);
    fake.clear_calls();

    release_all_textures(p);
    // Number 153, for slot 25, is not in this list: the slot was wanted but never loaded, so there
    // is nothing to free.
    EXPECT_EQ(fake.calls_starting("texture_free"),
              (std::vector<std::string>{"texture_free 1", "texture_free 130", "texture_free 145",
                                        "texture_free 169"}));
    EXPECT_TRUE(fake.textures.empty());
    for (int s : {2, 17, 25, 41}) {
        EXPECT_EQ(slot(s).wanted, 1);
        EXPECT_EQ(slot(s).loaded, 0);
    }

    fake.clear_calls();
    ensure_textures(p);
    // Slot 25 is created along with the three that lost their textures, since all four are still
    // wanted. The atlas does not come back through this call.
    EXPECT_EQ(created(), (std::vector<std::string>{
                             "texture_create 130 1024 1024 0", "texture_create 145 1024 1024 0",
                             "texture_create 153 1024 1024 0", "texture_create 169 1024 1024 0"}));
}

TEST_F(Catalogue, FailedCreationStaysLoadedWithNullUntilReleasedThenTriesAfresh) {
    // Refuses only number 131, which is 128 + 3.
    fake.faults.texture_create_refused = [](int number) { return number == 131; };
    slot(3).wanted = 1;
    ensure_textures(p);
    // Here loaded records that creation was tried, not that it worked; the texture handle is what
    // tells the two apart.
    EXPECT_EQ(slot(3).loaded, 1);
    EXPECT_EQ(slot(3).texture, kNoTexture);

    fake.clear_calls();
    ensure_textures(p);
    EXPECT_TRUE(created().empty()) << "no second attempt while the slot stays loaded";

    // Release clears loaded even though no texture exists, and that is what allows another attempt
    // once the slot is wanted again.
    release_image_texture(p, 3);
    fake.faults.texture_create_refused = nullptr;
    slot(3).wanted = 1;  // the next layer picking the same image
    ensure_textures(p);
    EXPECT_EQ(created(), std::vector<std::string>{"texture_create 131 1024 1024 0"});
    EXPECT_EQ(fake.texture_number(slot(3).texture), 131);
}

TEST_F(Catalogue, EnsureTouchesOnlyTheCatalogueSlots) {
    // Claims every art slot, so the expected calls run from 128 to 169 in slot order.
    for (int s = 0; s <= 41; ++s) slot(s).wanted = 1;
    fake.log_device_calls = false;
    ensure_textures(p);
    std::vector<std::string> expected;
    for (int s = 0; s <= 41; ++s)
        expected.push_back("texture_create " + std::to_string(128 + s) + " 1024 1024 0");
    EXPECT_EQ(created(), expected);
    // The table is longer than the catalogue, and the slots past 41 must stay untouched.
    for (int s = 42; s < kImageTableSize; ++s) {
        EXPECT_EQ(slot(s).loaded, 0);
        EXPECT_EQ(slot(s).texture, kNoTexture);
    }
}

TEST_F(Catalogue, SetImageDrawStoresTheParametersAndMarksThePendingDraw) {
    // The arguments run source rectangle, destination rectangle, colour, blend mode. The fractions
    // are exact in binary, so comparing floats with EXPECT_EQ is sound.
    set_image_draw(p, 12, 1.5f, 2.5f, 160.0f, 88.125f, 0.0f, 0.0f, 512.0f, 282.0f, 0x80FFFFFFu, 2);
    const ImageSlot& s = slot(12);
    EXPECT_EQ(s.draw_pending, 1);
    EXPECT_EQ(s.src_x, 1.5f);
    EXPECT_EQ(s.src_y, 2.5f);
    EXPECT_EQ(s.src_w, 160.0f);
    EXPECT_EQ(s.src_h, 88.125f);
    EXPECT_EQ(s.dst_x, 0.0f);
    EXPECT_EQ(s.dst_y, 0.0f);
    EXPECT_EQ(s.dst_w, 512.0f);
    EXPECT_EQ(s.dst_h, 282.0f);
    EXPECT_EQ(s.colour, 0x80FFFFFFu);
    EXPECT_EQ(s.blend_mode, 2);
    EXPECT_EQ(s.wanted, 0) << "drawing does not claim the image";

    // The first index just past the end and the last one before the start. No value is checked
    // afterwards; the calls only have to return.
    set_image_draw(p, kImageTableSize, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);  // past the table: ignored
    set_image_draw(p, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

}  // namespace
}  // namespace cw
