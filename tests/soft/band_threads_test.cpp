// The software device on several threads gives the one-thread frame's
// bytes: the built-in art through the real renderer at the sizes that use
// threads, and quads of every kind placed so that their edges and the
// chunks' edges fall on every row position. And the count the device picks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "bench/art_scene.h"
#include "platform/soft/band_pool.h"
#include "platform/soft/software_device.h"

namespace cw {
namespace {

constexpr int kThreadCounts[] = {2, 3, 4, 7};

std::vector<std::uint32_t> art_frame(bench::ArtScene& scene, SoftwareDevice& device, int threads) {
    device.set_threads(threads);
    scene.render();
    const FrameView back = scene.platform().back_buffer();
    std::vector<std::uint32_t> out;
    for (int y = 0; y < back.height; ++y)
        out.insert(out.end(), back.pixels + static_cast<std::ptrdiff_t>(y) * back.pitch,
                   back.pixels + static_cast<std::ptrdiff_t>(y) * back.pitch + back.width);
    return out;
}

TEST(BandThreads, ArtFramesAreTheOneThreadFrames) {
    for (auto [w, h] : {std::pair{1920, 1080}, std::pair{3840, 2160}, std::pair{1366, 769}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        bench::ArtScene scene(w, h);
        SoftwareDevice* device = scene.platform().device();
        ASSERT_NE(device, nullptr);
        const std::vector<std::uint32_t> one = art_frame(scene, *device, 1);
        for (int threads : kThreadCounts) {
            const std::vector<std::uint32_t> many = art_frame(scene, *device, threads);
            EXPECT_EQ(device->threads(), threads);
            ASSERT_EQ(many.size(), one.size());
            EXPECT_TRUE(many == one) << threads << " threads";
        }
    }
}

// On several threads the device draws a scene when it ends; a texture that
// is rewritten and then freed within the scene must still be drawn as it was
// when its draw was issued, as it is on one thread.
TEST(BandThreads, ATextureRewrittenAndFreedWithinTheSceneIsDrawnAsItWas) {
    std::vector<std::uint32_t> frames[2];
    for (int run = 0; run < 2; ++run) {
        bench::ArtScene scene(1920, 1080);
        SoftwareDevice* rasteriser = scene.platform().device();
        ASSERT_NE(rasteriser, nullptr);
        rasteriser->set_threads(run == 0 ? 1 : 4);
        Device& device = *scene.platform().display_device();
        const bench::SceneLayer& layer = bench::kSceneLayers[1];
        const ImageSlot& slot = scene.p.catalogue.image_table[static_cast<std::size_t>(layer.slot)];
        device.begin_scene();
        device.clear(D3DCLEAR_TARGET, 0x00203040u, 1.0f, 0);
        device.set_render_state(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
        device.set_render_state(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
        device.set_texture(0, slot.texture);
        device.draw_primitive(D3DPT_TRIANGLELIST, kScreenVertexFvf,
                              &scene.p.render.vertex_pool_small[6 * std::size_t(layer.slot)], 6, 0);
        LockedSurface surface{};
        ASSERT_TRUE(device.texture_lock(slot.texture, surface));
        for (int y = 0; y < surface.height; ++y)
            std::memset(static_cast<unsigned char*>(surface.bits) +
                            static_cast<std::ptrdiff_t>(y) * surface.pitch,
                        0x7F, static_cast<std::size_t>(surface.width) * 4);
        device.texture_unlock(slot.texture);
        device.texture_free(kSlotTextureBase + layer.slot);
        device.end_scene();
        int w = 0, h = 0;
        ASSERT_TRUE(device.read_back(frames[run], w, h));
    }
    EXPECT_TRUE(frames[0] == frames[1]);
}

// A texture of a few colours with keyed holes, as the art's are.
std::shared_ptr<SoftwareTexture> patterned(int w, int h, bool alpha, std::mt19937& rng) {
    auto t = SoftwareTexture::create(w, h, alpha);
    if (!t) return t;
    const std::uint32_t colours[] = {0xFF102030u, 0x80FF8040u, 0xFFFF00FFu,
                                     0x20FFFFFFu, 0xFF00FF00u, 0x00000000u};
    for (std::size_t i = 0; i < t->texels.size(); ++i)
        t->texels[i] = colours[rng() % std::size(colours)];
    t->has_colour_key = !alpha;
    t->colour_key = 0x00FF00FFu;
    return t;
}

// Draws the same random quads with 1 thread and with others: point and
// linear sampling, with and without a texture, the three blend pairs the
// renderer uses and a general one, quads from one row to the whole target.
TEST(BandThreads, QuadsOfEveryKindAreTheOneThreadQuads) {
    constexpr int kW = 1300, kH = 1000;
    std::mt19937 rng(7);
    const auto textures =
        std::vector{patterned(64, 48, false, rng), patterned(333, 517, true, rng)};
    struct Blend {
        std::uint32_t src, dst;
    };
    const Blend blends[] = {{D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
                            {D3DBLEND_ONE, D3DBLEND_ONE},
                            {D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR},
                            {D3DBLEND_SRCCOLOR, D3DBLEND_SRCALPHA}};
    struct Draw {
        ScreenVertex v[6];
        int texture;  // -1 for none
        bool linear;
        Blend blend;
    };
    std::vector<Draw> draws;
    for (int i = 0; i < 60; ++i) {
        Draw d{};
        auto coord = [&](int limit) { return static_cast<float>(rng() % (limit + 200)) - 100.0f; };
        float x1 = coord(kW), x2 = coord(kW), y1 = coord(kH), y2 = coord(kH);
        if (i % 10 == 0) y2 = y1 + 1.0f;  // a quad of one row
        if (x2 < x1) std::swap(x1, x2);
        if (y2 < y1) std::swap(y1, y2);
        const std::uint32_t diffuse = (rng() & 0xFFFFFFu) | (rng() % 256u) << 24;
        const float u1 = static_cast<float>(rng() % 100) / 400.0f, u2 = 1.0f - u1;
        auto vertex = [&](float x, float y, float u, float v) {
            return ScreenVertex{x, y, 0.5f, 1.0f, diffuse, u, v};
        };
        const ScreenVertex a = vertex(x1, y1, u1, u1), b = vertex(x2, y1, u2, u1),
                           c = vertex(x2, y2, u2, u2), e = vertex(x1, y2, u1, u2);
        d.v[0] = a, d.v[1] = b, d.v[2] = c, d.v[3] = a, d.v[4] = c, d.v[5] = e;
        d.texture = static_cast<int>(rng() % 3) - 1;
        d.linear = rng() % 2 == 0;
        d.blend = blends[rng() % std::size(blends)];
        draws.push_back(d);
    }
    auto draw_all = [&](int threads) {
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kW) * kH, 0);
        SoftwareDevice device(Framebuffer{pixels.data(), kW, kH, kW});
        device.set_threads(threads);
        device.set_viewport(Viewport{3, 5, kW - 10, kH - 7, 0.0f, 1.0f});
        device.begin_scene();
        device.clear(D3DCLEAR_TARGET, 0x00406080u);
        for (const Draw& d : draws) {
            device.set_texture(
                0, d.texture < 0 ? nullptr : textures[static_cast<std::size_t>(d.texture)]);
            device.set_texture_stage_state(0, D3DTSS_MAGFILTER,
                                           d.linear ? D3DTFG_LINEAR : D3DTFG_POINT);
            device.set_texture_stage_state(0, D3DTSS_MINFILTER,
                                           d.linear ? D3DTFN_LINEAR : D3DTFN_POINT);
            device.set_texture_stage_state(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
            device.set_render_state(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
            device.set_render_state(D3DRENDERSTATE_COLORKEYENABLE, 1);
            device.set_render_state(D3DRENDERSTATE_SRCBLEND, d.blend.src);
            device.set_render_state(D3DRENDERSTATE_DESTBLEND, d.blend.dst);
            device.draw_primitive(D3DPT_TRIANGLELIST, kScreenVertexFvf, d.v, 6);
        }
        device.end_scene();
        return pixels;
    };
    const std::vector<std::uint32_t> one = draw_all(1);
    for (int threads : {2, 3, 5}) EXPECT_TRUE(draw_all(threads) == one) << threads << " threads";
}

TEST(BandThreads, TheCountFollowsTheSettingElseTheFrameAndTheCores) {
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    struct Case {
        int width, height;
        const char* setting;
        int threads;
    };
    const Case cases[] = {
        {640, 352, nullptr, 1},                     // a window: never worth it
        {1280, 720, nullptr, 1},                    // the smallest frame that stays on one
        {1920, 1080, nullptr, std::min(cores, 4)},  // 2 million pixels
        {3840, 2160, nullptr, std::min(cores, 8)},  // at most 8
        {640, 352, "6", 6},                         // the setting wins either way
        {3840, 2160, "1", 1},
        {1920, 1080, "0", std::min(cores, 4)},  // not a count: as if unset
        {1920, 1080, "4x", std::min(cores, 4)},
        {1920, 1080, "", std::min(cores, 4)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(band_threads_for(c.width, c.height, c.setting), c.threads)
            << c.width << "x" << c.height << " " << (c.setting ? c.setting : "(unset)");
}

}  // namespace
}  // namespace cw
