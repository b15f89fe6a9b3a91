// A tiny windowed display on the headless platform with a device in a scene,
// set up the way the renderer leaves it, plus helpers to make small textures
// through the platform API and to draw quads in the renderer's vertex order.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "platform/soft/png_writer.h"

namespace cw::test {

class DeviceFixture : public ::testing::Test {
protected:
    void open(int width, int height) {
        hp.window_open(width, height, "test");
        ASSERT_TRUE(hp.display_open_windowed(width, height));
        ASSERT_TRUE(device().create());
        ASSERT_TRUE(device().begin_scene());
        device().set_render_state(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        device().set_render_state(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        device().set_render_state(D3DRENDERSTATE_COLORKEYENABLE, 1);
        device().set_texture_stage_state(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
        device().set_texture_stage_state(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device().set_texture_stage_state(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device().set_texture_stage_state(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device().set_texture_stage_state(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        device().set_texture_stage_state(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        device().set_texture_stage_state(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        device().set_texture_stage_state(0, D3DTSS_MAGFILTER, D3DTFG_POINT);
        device().set_texture_stage_state(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
        blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    }

    void blend(std::uint32_t src, std::uint32_t dst) {
        device().set_render_state(D3DRENDERSTATE_SRCBLEND, src);
        device().set_render_state(D3DRENDERSTATE_DESTBLEND, dst);
    }

    // Rows of texels, top row first, 0xAARRGGBB (the top byte matters only
    // with alpha). Without alpha the texture gets the given colour key.
    TextureHandle texture(int number, int width, const std::vector<std::uint32_t>& texels,
                          bool alpha = false, bool keyed = false, std::uint32_t key = 0x00FF00FF) {
        int height = static_cast<int>(texels.size()) / width;
        TextureHandle t = device().texture_create(number, width, height, alpha);
        EXPECT_TRUE(t);
        LockedSurface s{};
        EXPECT_TRUE(device().texture_lock(t, s));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                static_cast<std::uint32_t*>(s.bits)[y * (s.pitch / 4) + x] =
                    texels[static_cast<std::size_t>(y * width + x)];
        device().texture_unlock(t);
        if (keyed) device().texture_set_colour_key(t, key);
        return t;
    }

    // The renderer's six vertices: (x1,y1) (x2,y1) (x1,y2) (x2,y1) (x2,y2) (x1,y2).
    static std::vector<ScreenVertex> quad(float x1, float y1, float x2, float y2,
                                          std::uint32_t colour, float tu1 = 0, float tv1 = 0,
                                          float tu2 = 1, float tv2 = 1) {
        auto v = [&](float x, float y, float u, float w) {
            return ScreenVertex{x, y, 0.5f, 1.0f, colour, u, w};
        };
        return {v(x1, y1, tu1, tv1), v(x2, y1, tu2, tv1), v(x1, y2, tu1, tv2),
                v(x2, y1, tu2, tv1), v(x2, y2, tu2, tv2), v(x1, y2, tu1, tv2)};
    }

    // The same quad as two triangles in another order, which the device must
    // rasterise through its general path.
    static std::vector<ScreenVertex> as_triangles(const std::vector<ScreenVertex>& q) {
        return {q[0], q[4], q[2], q[0], q[1], q[4]};
    }

    void draw(const std::vector<ScreenVertex>& v) {
        device().draw_primitive(D3DPT_TRIANGLELIST, kScreenVertexFvf, v.data(),
                                static_cast<std::uint32_t>(v.size()), 0);
    }

    void fill(std::uint32_t rgb) { hp.display_clear(rgb); }
    // The open display's device, and its rasteriser once created.
    Device& device() { return *hp.display_device(); }
    SoftwareDevice& rasteriser() {
        SoftwareDevice* d = hp.device();
        if (d == nullptr) std::abort();  // the fixture's open() makes one
        return *d;
    }
    std::uint32_t pixel(int x, int y) const { return hp.back_buffer().at(x, y); }
    // The first `width` pixels of row y.
    std::vector<std::uint32_t> row_pixels(int width, int y = 0) const {
        std::vector<std::uint32_t> out;
        for (int x = 0; x < width; ++x) out.push_back(pixel(x, y));
        return out;
    }

    // Compares the back buffer with `expected` (0x00RRGGBB, rows top down);
    // on a mismatch writes <test name>.diff.png into the working folder.
    void expect_frame(const std::vector<std::uint32_t>& expected) {
        FrameView actual = hp.back_buffer();
        ASSERT_EQ(expected.size(), static_cast<std::size_t>(actual.width * actual.height));
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        long differing =
            compare_frames(FrameView{expected.data(), actual.width, actual.height, actual.width},
                           actual, name + ".diff.png");
        EXPECT_EQ(differing, 0) << "see " << name << ".diff.png";
    }

    HeadlessPlatform hp{[] {
        HeadlessOptions o;
        o.echo_message_boxes = false;
        return o;
    }()};
};

}  // namespace cw::test
