// Whole frames on the software device: the renderer's passes composited for
// real, checked against a small committed reference picture.
//
// The textures are fixtures made here rather than the built-in art, so the
// reference only changes when the renderer or the device does. To remake it
// after a deliberate change: CW_UPDATE_GOLDEN=1 test_render, then look at it.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "art/catalogue.h"
#include "platform/headless/headless_platform.h"
#include "platform/soft/png_writer.h"
#include "png_fixture.h"
#include "render/renderer.h"
#include "shell/program.h"
#include "shell/shell.h"

namespace cw {
namespace {

constexpr float kDefaultAspect = 1.8181819f;
const std::string kGoldenDir = std::string(CW_SOURCE_DIR) + "/tests/render/golden/";
const std::string kOutputDir = std::string(CW_BINARY_DIR) + "/tests/";

// A 64 x 64 four-bit image: a pattern of the palette's ramp with magenta holes.
std::vector<std::uint8_t> art_fixture(int kind) {
    test::PngSpec spec{64, 64, PNG_COLOR_TYPE_PALETTE, 4, false, {}, {}, {}};
    for (int i = 0; i < 15; ++i) {
        auto v = static_cast<std::uint8_t>(i * 17);
        switch (kind) {
            case 0: spec.palette.push_back({v, static_cast<std::uint8_t>(v / 2), 40}); break;
            case 1: spec.palette.push_back({20, static_cast<std::uint8_t>(v / 3), v}); break;
            default: spec.palette.push_back({200, v, static_cast<std::uint8_t>(255 - v)}); break;
        }
    }
    spec.palette.push_back({255, 0, 255});
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            int index = 0;
            bool hole = false;
            switch (kind) {
                case 0:
                    index = ((x / 4) + (y / 4)) % 15;
                    hole = (x % 16 - 8) * (x % 16 - 8) + (y % 16 - 8) * (y % 16 - 8) < 12;
                    break;
                case 1:
                    index = (y / 3 + (x / 8) % 2 * 5) % 15;
                    hole = false;
                    break;
                default:
                    index = (x / 2) % 15;
                    hole = (x + y) % 11 == 0;
                    break;
            }
            spec.samples.push_back(static_cast<std::uint16_t>(hole ? 15 : index));
        }
    return test::encode_png(spec);
}

// A 512 x 512 RGBA atlas, clear but for a white mark where the logo sits.
std::vector<std::uint8_t> atlas_fixture() {
    test::PngSpec spec{512, 512, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, {}, {}, {}};
    spec.samples.assign(512 * 512 * 4, 0);
    for (int y = 164; y <= 174; ++y)
        for (int x = 257; x <= 317; ++x) {
            if ((x - 257) % 6 == 5 || (y == 169 && (x - 257) % 12 < 6)) continue;
            std::size_t at = (static_cast<std::size_t>(y) * 512 + static_cast<std::size_t>(x)) * 4;
            spec.samples[at] = spec.samples[at + 1] = spec.samples[at + 2] = 255;
            spec.samples[at + 3] = 255;
        }
    return test::encode_png(spec);
}

class Frame : public ::testing::Test {
protected:
    HeadlessPlatform platform;
    Program p{&platform};
    std::vector<std::uint8_t> art[3] = {art_fixture(0), art_fixture(1), art_fixture(2)};
    std::vector<std::uint8_t> atlas = atlas_fixture();
    ImageData art_data[3] = {};
    ImageData atlas_data{};

    void SetUp() override {
        create_collections(p);
        for (auto* pool : {&p.render.vertex_pool_small, &p.render.vertex_pool_large})
            for (auto& v : *pool) v.z = 0.5f, v.rhw = 1.0f;
        setup_image_catalogue(p);
        for (int i = 0; i < 3; ++i) art_data[i] = ImageData{art[i].data(), art[i].size()};
        atlas_data = ImageData{atlas.data(), atlas.size()};
        p.catalogue.atlas_image = &atlas_data;
        p.display.internal_aspect = kDefaultAspect;
        p.render.background_colour = 0xFF000000u;
    }

    void open_window(int width, int height) {
        p.shell.windowed = 1;
        p.display.window_width = width;
        p.display.window_height = height;
        platform.window_open(width, height, "Chromaweave");
        ASSERT_TRUE(platform.display_open_windowed(width, height));
        setup_device(p);
    }
    void open_fullscreen(int width, int height, float display_aspect) {
        p.shell.windowed = 0;
        p.display.fullscreen_width = width;
        p.display.fullscreen_height = height;
        p.display.display_aspect = display_aspect;
        ASSERT_TRUE(platform.display_open_fullscreen(width, height, 32, "Chromaweave", 0, 0));
        setup_device(p);
    }

    // Three layers in the three blend modes and the logo fade's quad.
    void draw_scene() {
        struct Layer {
            int slot;
            int fixture;
            float src_x, src_y, src_w;
            std::uint32_t colour;
            int blend_mode;
        };
        const Layer layers[] = {
            {4, 0, 0, 0, 512, 0xFFFFFFFFu, 0},        // opaque base, holes to the black
            {17, 1, 0, 0, 512, 0xFF909090u, 1},       // stripes added
            {30, 2, 128, 64, 256, 0xFF808080u, 2},    // bands in the colour blend
            {33, 0, 256, 128, 160, 0x60FFFFFFu, 0},   // faint and magnified, over it all
        };
        for (const auto& l : layers) {
            ImageSlot& s = p.catalogue.image_table[static_cast<std::size_t>(l.slot)];
            s.image_data = &art_data[l.fixture];
            s.wanted = 1;
            set_image_draw(p, l.slot, l.src_x, l.src_y, l.src_w, l.src_w * 0.55078125f, 0, 0, 512,
                           282, l.colour, l.blend_mode);
        }
        queue_quad(p, 0, 0, 320, 320, 0, 0, 512, 512, 0xC0FFFFFFu);
        render_frame(p);
        p.render.quad_list.clear();  // as the frame loop does after every frame
    }
};

// Compares with the committed reference; with CW_UPDATE_GOLDEN set, remakes it.
void expect_golden(const FrameView& frame, const std::string& name) {
    std::string golden = kGoldenDir + name + ".png";
    write_png_rgb(kOutputDir + "frame_" + name + ".png", frame);
    if (std::getenv("CW_UPDATE_GOLDEN") != nullptr) {
        ASSERT_TRUE(write_png_rgb(golden, frame));
        return;
    }
    PngImage expected;
    ASSERT_TRUE(read_png_rgb(golden, expected)) << "no reference " << golden;
    std::string diff = kOutputDir + "frame_" + name + "_diff.png";
    EXPECT_EQ(compare_frames(expected.view(), frame, diff), 0)
        << "the frame differs from " << golden << "; see " << diff;
}

TEST_F(Frame, LayersInTheThreeBlendModesAndTheLogoMatchTheReference) {
    open_window(320, 176);
    draw_scene();
    expect_golden(platform.back_buffer(), "window_320x176");
}

TEST_F(Frame, FullScreenLetterboxIsTheWindowsPictureBetweenBlackBars) {
    open_window(320, 176);
    draw_scene();
    FrameView window = platform.back_buffer();
    std::vector<std::uint32_t> picture(window.pixels, window.pixels + 320 * 176);
    release_all_textures(p);
    platform.display_close();

    // 320 x 256 at 5:4: the same 0.625 pixels a unit, 40 rows of bar each side.
    open_fullscreen(320, 256, 1.25f);
    draw_scene();
    FrameView screen = platform.back_buffer();
    write_png_rgb(kOutputDir + "frame_fullscreen_320x256.png", screen);
    ASSERT_EQ(screen.width, 320);
    ASSERT_EQ(screen.height, 256);
    int bar_pixels = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 320; ++x)
            if ((y < 40 || y >= 216) && screen.at(x, y) != 0) ++bar_pixels;
    EXPECT_EQ(bar_pixels, 0) << "the logo quad reaches far below the picture, but not into the bar";
    FrameView inside{screen.pixels + 40 * screen.pitch, 320, 176, screen.pitch};
    FrameView expected{picture.data(), 320, 176, 320};
    std::string diff = kOutputDir + "frame_letterbox_diff.png";
    EXPECT_EQ(compare_frames(expected, inside, diff), 0) << "see " << diff;
}

TEST_F(Frame, HigherSlotsCompositeOverLowerOnesWhateverTheirModes) {
    // Solid images: slot 3 adds grey 0x60, slot 8 lays white at half alpha over it.
    test::PngSpec grey{4, 4, PNG_COLOR_TYPE_PALETTE, 4, false, {{128, 128, 128}}, {}, {}};
    grey.samples.assign(16, 0);
    test::PngSpec white{4, 4, PNG_COLOR_TYPE_PALETTE, 4, false, {{255, 255, 255}}, {}, {}};
    white.samples.assign(16, 0);
    std::vector<std::uint8_t> grey_png = test::encode_png(grey);
    std::vector<std::uint8_t> white_png = test::encode_png(white);
    ImageData grey_data{grey_png.data(), grey_png.size()};
    ImageData white_data{white_png.data(), white_png.size()};

    open_window(64, 36);
    for (int order = 0; order < 2; ++order) {
        SCOPED_TRACE(order == 0 ? "additive below" : "additive above");
        int additive = order == 0 ? 3 : 8, alpha = order == 0 ? 8 : 3;
        for (int s : {3, 8}) release_image_texture(p, s);
        p.catalogue.image_table[static_cast<std::size_t>(additive)].image_data = &grey_data;
        p.catalogue.image_table[static_cast<std::size_t>(alpha)].image_data = &white_data;
        for (int s : {3, 8}) p.catalogue.image_table[static_cast<std::size_t>(s)].wanted = 1;
        set_image_draw(p, additive, 0, 0, 512, 512, 0, 0, 512, 288, 0xFFC0C0C0u, 1);
        set_image_draw(p, alpha, 0, 0, 512, 512, 0, 0, 512, 288, 0x80FFFFFFu, 0);
        render_frame(p);
        std::uint32_t got = platform.back_buffer().at(32, 18);
        // 0x80 x 0xC0 = 0x60 added to black; white at alpha 0x80 over it: 0xB0.
        // The other way round: 0x80 from the white, 0x60 added on top: 0xE0.
        std::uint32_t level = order == 0 ? 0xB0 : 0xE0;
        EXPECT_NEAR(static_cast<double>(got & 0xFF), level, 1.0);
        EXPECT_EQ(got, (got & 0xFF) * 0x010101u);
    }
}

}  // namespace
}  // namespace cw
