// The win32 device draws a keyed texture that its states filter from the
// picture KeyedFilter makes of it, point-sampled one texel a pixel, so that
// the device itself never filters across keyed texels. Drawn that way by
// the software device, the frame must be the very frame the software device
// draws of the quad itself: at every scale, blend and position.
#include "platform/win32/keyed_filter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace cw {
namespace {

constexpr std::uint32_t kKey = 0xFF00FF;
constexpr int kWidth = 96, kHeight = 64;

// A 64 by 48 texture of fine detail, two texels in five keyed, the rest in
// six colours: every filtered sample near a keyed texel mixes.
std::shared_ptr<SoftwareTexture> dithered_texture() {
    auto texture = SoftwareTexture::create(64, 48, false);
    const std::uint32_t colours[] = {0x102030, 0xE0C040, 0x3080F0, 0x60FF10, 0xF02060, 0x808080};
    std::uint32_t seed = 12345;
    for (int i = 0; i < 64 * 48; ++i) {
        seed = seed * 1103515245u + 12345u;
        const std::uint32_t r = (seed >> 16) % 10;
        texture->texels.data()[i] = r < 4 ? kKey : colours[r % 6];
    }
    texture->has_colour_key = true;
    texture->colour_key = kKey;
    return texture;
}

// The renderer's quad.
void quad(float x1, float y1, float x2, float y2, float tu1, float tv1, float tu2, float tv2,
          std::uint32_t diffuse, ScreenVertex* v) {
    const ScreenVertex corners[6] = {
        {x1, y1, 0.5f, 1.0f, diffuse, tu1, tv1}, {x2, y1, 0.5f, 1.0f, diffuse, tu2, tv1},
        {x1, y2, 0.5f, 1.0f, diffuse, tu1, tv2}, {x2, y1, 0.5f, 1.0f, diffuse, tu2, tv1},
        {x2, y2, 0.5f, 1.0f, diffuse, tu2, tv2}, {x1, y2, 0.5f, 1.0f, diffuse, tu1, tv2},
    };
    for (int k = 0; k < 6; ++k) v[k] = corners[k];
}

// The art pass's states: texel times diffuse, the diffuse's alpha, the
// blend of `mode`, the colour key, magnified by points, minified linearly.
void art_states(fixed_function::DeviceStates& s, int mode) {
    const std::uint32_t blends[3][2] = {{D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
                                        {D3DBLEND_ONE, D3DBLEND_ONE},
                                        {D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR}};
    s.set_render_state(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    s.set_render_state(D3DRENDERSTATE_COLORKEYENABLE, 1);
    s.set_render_state(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    s.set_render_state(D3DRENDERSTATE_SRCBLEND, blends[mode][0]);
    s.set_render_state(D3DRENDERSTATE_DESTBLEND, blends[mode][1]);
    s.set_stage_state(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
    s.set_stage_state(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    s.set_stage_state(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    s.set_stage_state(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    s.set_stage_state(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    s.set_stage_state(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    s.set_stage_state(0, D3DTSS_MAGFILTER, D3DTFG_POINT);
    s.set_stage_state(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
}

void apply(SoftwareDevice& device, const fixed_function::DeviceStates& s) {
    for (std::uint32_t state : {D3DRENDERSTATE_ALPHABLENDENABLE, D3DRENDERSTATE_COLORKEYENABLE,
                                D3DRENDERSTATE_CULLMODE, D3DRENDERSTATE_SRCBLEND,
                                D3DRENDERSTATE_DESTBLEND})
        device.set_render_state(state, s.render_state(state));
    for (std::uint32_t state : {D3DTSS_ADDRESS, D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2,
                                D3DTSS_ALPHAOP, D3DTSS_ALPHAARG2, D3DTSS_MAGFILTER,
                                D3DTSS_MINFILTER})
        device.set_texture_stage_state(0, state, s.stage_state(0, state));
}

std::vector<std::uint32_t> background() {
    std::vector<std::uint32_t> pixels(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            pixels[static_cast<std::size_t>(y * kWidth + x)] =
                static_cast<std::uint32_t>(x * 2) << 16 | static_cast<std::uint32_t>(y * 3) << 8 |
                0x40;
    return pixels;
}

struct Case {
    const char* what;
    float x1, y1, x2, y2;      // on the target
    float tu1, tv1, tu2, tv2;  // on the texture
    std::uint32_t diffuse;
};

TEST(KeyedFilter, PictureDrawnByPointsIsTheFilteredFrame) {
    const Case cases[] = {
        {"a third of the size", 2.3f, 1.7f, 23.6f, 17.9f, 0.0f, 0.0f, 1.0f, 1.0f, 0xC0FFFFFF},
        {"about one texel a pixel, just minified", 0.25f, 0.5f, 63.75f, 48.4f, 0.0f, 0.0f, 1.0f,
         1.0f, 0x80F0C0A0},
        {"minified across, magnified down", 5.0f, 3.0f, 40.0f, 60.0f, 0.1f, 0.2f, 0.9f, 0.6f,
         0xFF808080},
        {"past the viewport's edge", -7.4f, 40.2f, 30.1f, 70.0f, 0.25f, 0.0f, 1.0f, 1.0f,
         0x40FFFFFF},
        {"flipped", 60.0f, 50.0f, 10.5f, 5.5f, 0.0f, 0.0f, 1.0f, 1.0f, 0xFF40A0FF},
    };
    const std::shared_ptr<SoftwareTexture> texture = dithered_texture();
    const Viewport viewport{0, 0, kWidth, 60, 0.0f, 1.0f};
    KeyedFilter filter;
    for (const Case& c : cases) {
        for (int mode = 0; mode < 3; ++mode) {
            SCOPED_TRACE(testing::Message() << c.what << ", blend " << mode);
            fixed_function::DeviceStates states;
            art_states(states, mode);
            ScreenVertex v[6];
            quad(c.x1, c.y1, c.x2, c.y2, c.tu1, c.tv1, c.tu2, c.tv2, c.diffuse, v);

            std::vector<std::uint32_t> expected = background();
            SoftwareDevice reference(Framebuffer{expected.data(), kWidth, kHeight, kWidth});
            apply(reference, states);
            reference.set_viewport(viewport);
            reference.set_texture(0, texture);
            reference.begin_scene();
            reference.draw_primitive(D3DPT_TRIANGLELIST, kScreenVertexFvf, v, 6);
            reference.end_scene();
            reference.finish();

            KeyedQuadPicture picture;
            ASSERT_EQ(filter.sample(states, viewport, kWidth, kHeight, texture, v, picture),
                      KeyedQuad::filtered);
            // The picture in a larger texture, keyed where nothing is drawn,
            // drawn with both filters point.
            auto drawn = SoftwareTexture::create(128, 64, false);
            drawn->has_colour_key = true;
            drawn->colour_key = kKey;
            for (int y = 0; y < picture.height; ++y)
                for (int x = 0; x < picture.width; ++x) {
                    const std::size_t i = static_cast<std::size_t>(y * picture.width + x);
                    ASSERT_FALSE(picture.drawn[i] != 0 && picture.texels[i] == kKey);
                    drawn->texels.data()[y * 128 + x] = picture.drawn[i] ? picture.texels[i] : kKey;
                }
            std::vector<std::uint32_t> actual = background();
            SoftwareDevice device(Framebuffer{actual.data(), kWidth, kHeight, kWidth});
            states.set_stage_state(0, D3DTSS_MINFILTER, D3DTFN_POINT);
            apply(device, states);
            device.set_viewport(viewport);
            device.set_texture(0, drawn);
            ScreenVertex w[6];
            KeyedFilter::picture_quad(picture, 128, 64, c.diffuse, w);
            device.begin_scene();
            device.draw_primitive(D3DPT_TRIANGLELIST, kScreenVertexFvf, w, 6);
            device.end_scene();
            device.finish();

            int differing = 0;
            for (std::size_t i = 0; i < actual.size(); ++i) differing += actual[i] != expected[i];
            EXPECT_EQ(differing, 0);
            EXPECT_NE(expected, background());  // the quad drew something
        }
    }
}

// Which draws are taken out of the device's hands: only the renderer's quad
// of a keyed texture under keying, and the filter chosen by its scale as the
// software device chooses it.
TEST(KeyedFilter, TellsWhichDrawsItTakes) {
    const std::shared_ptr<SoftwareTexture> keyed = dithered_texture();
    auto plain = SoftwareTexture::create(64, 48, false);
    const Viewport viewport{0, 0, kWidth, kHeight, 0.0f, 1.0f};
    KeyedFilter filter;
    KeyedQuadPicture picture;
    ScreenVertex minified[6], magnified[6], one_to_one[6];
    quad(0.0f, 0.0f, 32.0f, 24.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFF, minified);
    quad(0.0f, 0.0f, 96.0f, 64.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFF, magnified);
    quad(1.0f, 1.0f, 65.0f, 49.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFF, one_to_one);
    fixed_function::DeviceStates states;
    art_states(states, 0);
    EXPECT_EQ(filter.sample(states, viewport, kWidth, kHeight, keyed, minified, picture),
              KeyedQuad::filtered);
    EXPECT_EQ(filter.sample(states, viewport, kWidth, kHeight, keyed, magnified, picture),
              KeyedQuad::point);
    EXPECT_EQ(filter.sample(states, viewport, kWidth, kHeight, keyed, one_to_one, picture),
              KeyedQuad::point);
    EXPECT_EQ(filter.sample(states, viewport, kWidth, kHeight, plain, minified, picture),
              KeyedQuad::other);
    EXPECT_EQ(filter.sample(states, viewport, kWidth, kHeight, nullptr, minified, picture),
              KeyedQuad::other);
    ScreenVertex triangle_fan[6];
    quad(0.0f, 0.0f, 32.0f, 24.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFF, triangle_fan);
    triangle_fan[4].x = 20.0f;  // not a rectangle
    EXPECT_EQ(filter.sample(states, viewport, kWidth, kHeight, keyed, triangle_fan, picture),
              KeyedQuad::other);
    states.set_render_state(D3DRENDERSTATE_COLORKEYENABLE, 0);
    EXPECT_EQ(filter.sample(states, viewport, kWidth, kHeight, keyed, minified, picture),
              KeyedQuad::other);
}

// Two unkeyed texels half and half can filter to exactly the key colour: that
// pixel is drawn, and reported so (the device then draws it a step away from
// the key instead of dropping it).
TEST(KeyedFilter, AFilteredKeyColourIsDrawn) {
    auto texture = SoftwareTexture::create(2, 1, false);
    texture->texels.data()[0] = 0xFF00FE;
    texture->texels.data()[1] = 0xFE00FF;
    texture->has_colour_key = true;
    texture->colour_key = kKey;
    fixed_function::DeviceStates states;
    art_states(states, 0);
    ScreenVertex v[6];
    // Pixel 0 samples u = 1.0 texels: half of each.
    quad(-0.5f, -0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFF, v);
    KeyedFilter filter;
    KeyedQuadPicture picture;
    ASSERT_EQ(filter.sample(states, Viewport{0, 0, 4, 4, 0.0f, 1.0f}, 4, 4, texture, v, picture),
              KeyedQuad::filtered);
    ASSERT_EQ(picture.width, 1);
    ASSERT_EQ(picture.height, 1);
    EXPECT_EQ(picture.texels[0], kKey);
    EXPECT_EQ(picture.drawn[0], 1);
}

}  // namespace
}  // namespace cw
