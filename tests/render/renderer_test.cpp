// The renderer's device calls, vertices and viewport, against the recording fake.
#include "render/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "art/catalogue.h"
#include "fake/fake_platform.h"
#include "shell/program.h"
#include "shell/shell.h"

namespace cw {
namespace {

using test::FakePlatform;
using Calls = std::vector<std::string>;

// The width over the height of the fixture's 640 x 352 window. At this aspect a picture 512 units
// wide is 281.6 units high, the figure behind the vertical scales in the viewport cases below.
constexpr float kDefaultAspect = 1.8181819f;

// The tests compare whole call lists with EXPECT_EQ, so the order of these strings counts as much
// as their text: swapping two state calls in setup_device fails the test even if the device would
// end up the same.
const Calls kSeventeenFixedStates = {
    "SetTextureStageState 0 ADDRESS CLAMP",     "SetTextureStageState 1 COLOROP DISABLE",
    "SetTextureStageState 1 ALPHAOP DISABLE",   "SetRenderState LIGHTING 0",
    "SetRenderState AMBIENT FFFFFFFF",          "SetRenderState CULLMODE NONE",
    "SetTextureStageState 0 MAGFILTER LINEAR",  "SetTextureStageState 0 MINFILTER LINEAR",
    "SetTextureStageState 0 COLOROP MODULATE",  "SetTextureStageState 0 COLORARG1 TEXTURE",
    "SetTextureStageState 0 COLORARG2 DIFFUSE", "SetTextureStageState 0 ALPHAOP MODULATE",
    "SetTextureStageState 0 ALPHAARG1 TEXTURE", "SetTextureStageState 0 ALPHAARG2 DIFFUSE",
    "SetRenderState ALPHABLENDENABLE 1",        "SetRenderState SRCBLEND SRCALPHA",
    "SetRenderState DESTBLEND INVSRCALPHA",
};

// The overlay pass sets these in every frame the tests compare whole, even with no quad queued.
// They also undo the slot pass's SELECTARG2 and leave the alpha blend behind for the next frame.
const Calls kOverlayStates = {
    "SetTextureStageState 0 MAGFILTER POINT", "SetTextureStageState 0 ALPHAOP MODULATE",
    "SetRenderState SRCBLEND SRCALPHA", "SetRenderState DESTBLEND INVSRCALPHA"};

// Takes the left list by value and appends to that copy, so expected lists can be chained from
// shared constants without changing them.
Calls operator+(Calls a, const Calls& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The calls from the first BeginScene on.
Calls scene_calls(const FakePlatform& fake) {
    // Keeps BeginScene itself and everything after it, later scenes included, so a test that
    // renders twice clears the calls in between. Without a BeginScene the result is empty.
    Calls out;
    bool in = false;
    for (const auto& c : fake.calls) {
        if (c == "BeginScene") in = true;
        if (in) out.push_back(c);
    }
    return out;
}

// A program on the recording fake with a 640 x 352 window, 1.25 pixels to each of the 512 units
// across. No device set-up runs here, so a test that needs the atlas texture calls setup_device
// itself.
class Renderer : public ::testing::Test {
protected:
    // Declared before the program, which is given its address and so must be built after it and
    // destroyed before it.
    FakePlatform fake;
    Program p{&fake};

    void SetUp() override {
        create_collections(p);
        // Filling a quad writes position, colour and texture coordinates but never z or rhw. They
        // are set once here, and expect_quad finds the same 0.5 and 1 in every drawn vertex.
        for (auto* pool : {&p.render.vertex_pool_small, &p.render.vertex_pool_large})
            for (auto& v : *pool) v.z = 0.5f, v.rhw = 1.0f;
        setup_image_catalogue(p);
        // Setting the flags directly leaves no opening calls in the record, so a test's call list
        // starts with its own first action.
        fake.window_open_now = fake.display_open_now = true;
        p.shell.windowed = 1;
        p.display.window_width = 640;
        p.display.window_height = 352;
        p.display.internal_aspect = kDefaultAspect;
        p.render.background_colour = 0xFF000000u;
    }
    ImageSlot& slot(int s) { return p.catalogue.image_table[static_cast<std::size_t>(s)]; }
    // Does the two separate things a slot needs: the wanted flag has its texture made at the start
    // of the next frame, and set_image_draw queues one draw for that frame only.
    void want_and_draw(int s, int blend_mode) {
        slot(s).wanted = 1;
        set_image_draw(p, s, 0, 0, 160, 88, 0, 0, 512, 282, 0xFF808080u, blend_mode);
    }
};

// Each case builds its own platform and program, because the device flag and the fault must be in
// place before setup_device runs and calls from one case must not show up in the next.
TEST_F(Renderer, SetupDeviceCreatesTheAtlasThenTheDeviceThenPutsItIntoItsFixedStates) {
    struct Case {
        const char* name;
        bool device_present;
        bool begin_ok;
        Calls expected;
    };
    // The colour key must come before the atlas is created, and the atlas before the device, so
    // this prefix is shared by all three cases.
    const Calls opening = {"set_default_colour_key 00FF00FF", "texture_create 1 512 512 1"};
    const Calls first_scene = {"BeginScene",
                               "SetRenderState ALPHABLENDENABLE 1",
                               "SetRenderState SRCBLEND SRCALPHA",
                               "SetRenderState DESTBLEND INVSRCALPHA",
                               "SetRenderState COLORKEYENABLE 1",
                               "EndScene"};
    // The fixed states go in a scene of their own after the first one. When the first scene fails,
    // its blend and colour key states and its EndScene drop out, but this part is still expected
    // in full.
    const Calls fixed = Calls{"BeginScene"} + kSeventeenFixedStates + Calls{"EndScene"};
    const Case cases[] = {
        {"no device yet", false, true, opening + Calls{"device_create"} + first_scene + fixed},
        {"device kept", true, true, opening + first_scene + fixed},
        {"first scene fails", true, false, opening + Calls{"BeginScene"} + fixed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform f;
        Program q{&f};
        create_collections(q);
        setup_image_catalogue(q);
        f.display_open_now = true;
        f.device_present = c.device_present;
        f.faults.begin_scene_fails = !c.begin_ok;
        setup_device(q);
        EXPECT_EQ(f.calls, c.expected);
        EXPECT_EQ(f.texture_number(q.catalogue.atlas_texture), kAtlasTextureNumber);
        EXPECT_EQ(f.default_colour_key, 0xFF00FFu);
    }
}

// The first fill is zero whatever the background; only the viewport's Clear takes the background
// colour. In full screen that difference keeps the bars black.
TEST_F(Renderer, AFrameWithNothingPendingIsTheFillTheClearAndAnEmptyScene) {
    p.render.background_colour = 0xFF123456u;
    render_frame(p);
    EXPECT_EQ(fake.calls, (Calls{"display_clear 00000000", "SetViewport 0 0 640 352",
                                 "Clear 1 FF123456 0.000000 0", "BeginScene",
                                 "SetTextureStageState 0 MAGFILTER POINT",
                                 "SetTextureStageState 0 ALPHAOP SELECTARG2"} +
                           kOverlayStates + Calls{"EndScene"}));
    EXPECT_EQ(p.render.overlay_vertex_count, 0);
}

// Queued out of order on purpose: 20, 3, 7, 12 must be drawn as 3, 7, 12, 20. The texture number
// is 128 plus the slot, so slot 3 is texture 131 and slot 20 is 148.
TEST_F(Renderer, PendingSlotsAreDrawnInAscendingOrderWithTheirBlendAndThenCleared) {
    want_and_draw(20, 0);
    want_and_draw(3, 1);
    want_and_draw(7, 2);
    want_and_draw(12, 9);  // unknown mode: the blend of slot 7 stays
    render_frame(p);
    EXPECT_EQ(fake.calls_starting("texture_create"),
              (Calls{"texture_create 131 1024 1024 0", "texture_create 135 1024 1024 0",
                     "texture_create 140 1024 1024 0", "texture_create 148 1024 1024 0"}))
        << "textures are made at the start of the frame";
    const Calls draw = {"DrawPrimitive 4 324 6 0"};
    // Slot 12 has no blend calls before its SetTexture, so it is drawn with the SRCCOLOR pair slot
    // 7 left set. No texture_create appears either: the textures are made before BeginScene.
    const Calls expected =
        Calls{"BeginScene", "SetTextureStageState 0 MAGFILTER POINT",
              "SetTextureStageState 0 ALPHAOP SELECTARG2"} +
        Calls{"SetRenderState SRCBLEND ONE", "SetRenderState DESTBLEND ONE", "SetTexture 0 131"} +
        draw +
        Calls{"SetRenderState SRCBLEND SRCCOLOR", "SetRenderState DESTBLEND INVSRCCOLOR",
              "SetTexture 0 135"} +
        draw + Calls{"SetTexture 0 140"} + draw +
        Calls{"SetRenderState SRCBLEND SRCALPHA", "SetRenderState DESTBLEND INVSRCALPHA",
              "SetTexture 0 148"} +
        draw + kOverlayStates + Calls{"EndScene"};
    EXPECT_EQ(scene_calls(fake), expected);
    for (int s = 0; s < kImageTableSize; ++s) EXPECT_EQ(slot(s).draw_pending, 0) << s;

    // The slots are still wanted and loaded, so the second frame makes no texture; only the
    // pending flags were cleared.
    fake.clear_calls();
    render_frame(p);
    EXPECT_EQ(fake.count("DrawPrimitive"), 0) << "draw parameters do not carry over";
    EXPECT_EQ(fake.count("texture_create"), 0);
}

// Blend state lives on from frame to frame. The first frame's overlay pass replaced the additive
// blend of slot 4 with the alpha blend, and mode -1 sets nothing over it.
TEST_F(Renderer, UnknownBlendModeOnTheFirstSlotKeepsTheLastOverlayBlend) {
    want_and_draw(4, 1);
    render_frame(p);
    want_and_draw(4, -1);
    fake.clear_calls();
    render_frame(p);
    Calls scene = scene_calls(fake);
    // Guards the iterator range below, which would run past the end of a shorter list.
    ASSERT_GE(scene.size(), 5u);
    // Entries 0 to 2 are BeginScene and the two texture stage states, so finding SetTexture at 3
    // proves that no blend call came before the draw.
    EXPECT_EQ(Calls(scene.begin() + 3, scene.begin() + 5),
              (Calls{"SetTexture 0 132", "DrawPrimitive 4 324 6 0"}));
    EXPECT_EQ(fake.count("SetRenderState"), 2) << "only the overlay pass sets a blend";
}

// Texture 133 is 128 + 5, so only slot 5 is refused. The slot still counts as loaded, and its draw
// goes out with texture -1 rather than being skipped.
TEST_F(Renderer, ASlotWhoseTextureFailedIsDrawnWithNoTextureBound) {
    fake.faults.texture_create_refused = [](int number) { return number == 133; };
    want_and_draw(5, 0);
    render_frame(p);
    EXPECT_EQ(slot(5).loaded, 1);
    Calls scene = scene_calls(fake);
    EXPECT_NE(std::find(scene.begin(), scene.end(), "SetTexture 0 -1"), scene.end());
    EXPECT_EQ(fake.count("DrawPrimitive"), 1);
}

// Checks the six vertices starting at `first`, so a later quad in the same draw can be checked
// with 6, 12 and so on. The expected z and rhw are the fixture's, so it suits only draws from
// pools filled in SetUp.
void expect_quad(const std::vector<ScreenVertex>& v, std::size_t first, float x1, float y1,
                 float x2, float y2, float tu1, float tv1, float tu2, float tv2,
                 std::uint32_t colour) {
    struct Corner {
        float x, y, tu, tv;
    };
    // Top left, top right, bottom left, then top right, bottom right, bottom left: two triangles
    // sharing the diagonal from top right to bottom left.
    const Corner corners[6] = {{x1, y1, tu1, tv1}, {x2, y1, tu2, tv1}, {x1, y2, tu1, tv2},
                               {x2, y1, tu2, tv1}, {x2, y2, tu2, tv2}, {x1, y2, tu1, tv2}};
    // A failed ASSERT returns from this helper only; the calling test carries on.
    ASSERT_GE(v.size(), first + 6);
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE("vertex " + std::to_string(i));
        const ScreenVertex& got = v[first + i];
        EXPECT_FLOAT_EQ(got.x, corners[i].x);
        EXPECT_FLOAT_EQ(got.y, corners[i].y);
        EXPECT_FLOAT_EQ(got.tu, corners[i].tu);
        EXPECT_FLOAT_EQ(got.tv, corners[i].tv);
        EXPECT_EQ(got.diffuse, colour);
        EXPECT_EQ(got.z, 0.5f);
        EXPECT_EQ(got.rhw, 1.0f);
    }
}

TEST_F(Renderer, SlotRectanglesMapIntoTheViewport) {
    // The source is x, y, width, height in 512ths of the texture: 100 + 160 gives the right edge
    // 260 / 512. The destination is also x, y, width, height, so the height 282 becomes 282 x 1.25
    // = 352.5 pixels.
    set_image_draw(p, 5, 100, 40, 160, 88.125f, 0, 0, 512, 282, 0x40FFFFFFu, 0);
    render_frame(p);
    ASSERT_EQ(fake.draws.size(), 1u);
    // 640 pixels across: 1.25 pixels a unit both ways.
    expect_quad(fake.draws[0], 0, 0, 0, 640, 352.5f, 100 / 512.0f, 40 / 512.0f, 260 / 512.0f,
                128.125f / 512.0f, 0x40FFFFFFu);
    EXPECT_EQ(p.render.vertex_pool_small[30].diffuse, 0x40FFFFFFu) << "slot 5 uses vertices 30-35";

    // Full screen 1280 x 1024 at 5:4: bars of 160 above and below, 2.5 a unit.
    p.shell.windowed = 0;
    p.display.fullscreen_width = 1280;
    p.display.fullscreen_height = 1024;
    p.display.display_aspect = 1.25f;
    set_image_draw(p, 5, 0, 0, 512, 512, 10, 20, 100, 282, 0xFF000000u, 1);
    fake.draws.clear();
    fake.clear_calls();
    render_frame(p);
    EXPECT_EQ(fake.calls_starting("SetViewport"), Calls{"SetViewport 0 160 1280 704"});
    ASSERT_EQ(fake.draws.size(), 1u);
    // The viewport's offset is added to the vertices: y is 160 + 20 x 2.5 = 210, and the bottom
    // 210 + 282 x 2.5 = 915. That lies below the viewport's end at 864, so vertices are not
    // trimmed to it.
    expect_quad(fake.draws[0], 0, 25, 210, 275, 915, 0, 0, 1, 1, 0xFF000000u);
}

TEST_F(Renderer, QueuedQuadsAreDrawnFromTheAtlasInOneCallInListOrder) {
    // Creates the atlas texture, without which the overlay draw would have no texture 1 to bind.
    setup_device(p);
    queue_quad(p, 0, 0, 320, 320, 0, 0, 512, 512, 0x80FFFFFFu);
    p.render.quad_list.rewind();  // the cursor must not decide where a quad goes
    // Scaled by 1.25, this lands at 500, 325 and is 128 x 32 pixels; it must follow the first
    // quad, at vertices 6 to 11.
    queue_quad(p, 256, 160, 64, 16, 400, 260, 102.4f, 25.6f, 0x01FFFFFFu);
    fake.clear_calls();
    render_frame(p);
    EXPECT_EQ(p.render.overlay_vertex_count, 12);
    Calls scene = scene_calls(fake);
    EXPECT_EQ(Calls(scene.end() - 3, scene.end()),
              (Calls{"SetTexture 0 1", "DrawPrimitive 4 324 12 0", "EndScene"}));
    ASSERT_EQ(fake.draws.size(), 1u);
    expect_quad(fake.draws[0], 0, 0, 0, 640, 640, 0, 0, 0.625f, 0.625f, 0x80FFFFFFu);
    expect_quad(fake.draws[0], 6, 500, 325, 628, 357, 0.5f, 0.3125f, 0.625f, 0.34375f, 0x01FFFFFFu);
}

// Slot s uses vertices 6s to 6s + 5, so slot 64 would need 384 to 389 while the pool ends at 384.
// Of the 1025 quads, 1024 fit: 1024 x 6 = 6144 vertices.
TEST_F(Renderer, WhatDoesNotFitTheVertexPoolsIsNotWrittenPastThem) {
    // Slot 64 has no six vertices in the 385-vertex pool.
    set_image_draw(p, 64, 0, 0, 1, 1, 0, 0, 1, 1, 0xFFFFFFFFu, 0);
    for (int i = 0; i < 1025; ++i) queue_quad(p, 0, 0, 1, 1, 0, 0, 1, 1, 0xFFFFFFFFu);
    render_frame(p);
    // The skipped slot loses its pending flag too, so it does not come back in the next frame.
    EXPECT_EQ(slot(64).draw_pending, 0);
    EXPECT_EQ(p.render.overlay_vertex_count, 6144);
    ASSERT_EQ(fake.draws.size(), 1u) << "only the overlay is drawn";
    EXPECT_EQ(fake.draws[0].size(), 6144u);
}

TEST(FillQuadVertices, WritesTwoTrianglesAndLeavesDepthAndRhwAlone) {
    // The quad goes into elements 1 to 6; elements 0 and 7 are guards that show a write on either
    // side.
    ScreenVertex v[8];
    for (auto& x : v) x = ScreenVertex{-1, -1, 7.0f, 9.0f, 0xDEADBEEFu, -1, -1};
    fill_quad_vertices(&v[1], 1, 2, 3, 4, 0.1f, 0.2f, 0.3f, 0.4f, 0x11223344u);
    const float expected[6][4] = {{1, 2, 0.1f, 0.2f}, {3, 2, 0.3f, 0.2f}, {1, 4, 0.1f, 0.4f},
                                  {3, 2, 0.3f, 0.2f}, {3, 4, 0.3f, 0.4f}, {1, 4, 0.1f, 0.4f}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const ScreenVertex& got = v[i + 1];
        EXPECT_EQ(got.x, expected[i][0]);
        EXPECT_EQ(got.y, expected[i][1]);
        EXPECT_EQ(got.tu, expected[i][2]);
        EXPECT_EQ(got.tv, expected[i][3]);
        EXPECT_EQ(got.diffuse, 0x11223344u);
        EXPECT_EQ(got.z, 7.0f);
        EXPECT_EQ(got.rhw, 9.0f);
    }
    EXPECT_EQ(v[0].diffuse, 0xDEADBEEFu);
    EXPECT_EQ(v[7].diffuse, 0xDEADBEEFu);
}

// In a window the viewport is the whole window and both scales are width / 512. In full screen the
// picture is fitted to the internal aspect, and scale_y is the rounded height x internal aspect /
// 512: 563 x 1.8181819 / 512 = 1.99929.
TEST(ComputeViewport, WindowAndTheThreeFullScreenCases) {
    struct Case {
        const char* name;
        bool windowed;
        int width, height;
        float display_aspect, internal_aspect;
        Viewport expected;
        float scale_x, scale_y;
    };
    // The offset comes from the height before rounding. In the last two cases, (7 - 3.5) / 2 =
    // 1.75 gives 2 and (5 - 2.5) / 2 = 1.25 gives 1, whereas the rounded heights 4 and 2 would
    // leave 1.5 in both.
    const Case cases[] = {
        {"window", true, 640, 352, 0, kDefaultAspect, {0, 0, 640, 352, 0, 0}, 1.25f, 1.25f},
        {"window, rounded height: both scales from the width",
         true,
         800,
         441,
         0,
         kDefaultAspect,
         {0, 0, 800, 441, 0, 0},
         1.5625f,
         1.5625f},
        {"1280x1024 at 5:4",
         false,
         1280,
         1024,
         1.25f,
         kDefaultAspect,
         {0, 160, 1280, 704, 0, 0},
         2.5f,
         2.5f},
        {"1024x768 at 4:3",
         false,
         1024,
         768,
         4.0f / 3.0f,
         kDefaultAspect,
         {0, 102, 1024, 563, 0, 0},
         2.0f,
         1.99929f},
        {"1920x1080 at 16:9 with 4:3 inside",
         false,
         1920,
         1080,
         16.0f / 9.0f,
         4.0f / 3.0f,
         {240, 0, 1440, 1080, 0, 0},
         2.8125f,
         2.8125f},
        {"equal aspects",
         false,
         1920,
         1080,
         16.0f / 9.0f,
         16.0f / 9.0f,
         {0, 0, 1920, 1080, 0, 0},
         3.75f,
         3.75f},
        {"ties go to even: height 3.5 becomes 4",
         false,
         7,
         7,
         1.0f,
         2.0f,
         {0, 2, 7, 4, 0, 0},
         7 / 512.0f,
         8 / 512.0f},
        {"ties go to even: height 2.5 becomes 2",
         false,
         5,
         5,
         1.0f,
         2.0f,
         {0, 1, 5, 2, 0, 0},
         5 / 512.0f,
         4 / 512.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakePlatform fake;
        Program p{&fake};
        p.shell.windowed = c.windowed ? 1 : 0;
        // Both size pairs get the case's numbers, so the windowed flag alone decides which rule
        // applies.
        p.display.window_width = p.display.fullscreen_width = c.width;
        p.display.window_height = p.display.fullscreen_height = c.height;
        p.display.display_aspect = c.display_aspect;
        p.display.internal_aspect = c.internal_aspect;
        compute_viewport(p);
        const Viewport& v = p.render.draw_viewport;
        // Only the position and size are compared; the last two Viewport values in each case are
        // fillers.
        EXPECT_EQ(v.dwX, c.expected.dwX);
        EXPECT_EQ(v.dwY, c.expected.dwY);
        EXPECT_EQ(v.dwWidth, c.expected.dwWidth);
        EXPECT_EQ(v.dwHeight, c.expected.dwHeight);
        // The tolerance is needed because scales such as 1.99929 are written rounded in the table.
        EXPECT_NEAR(p.render.scale_x, c.scale_x, 1e-5f);
        EXPECT_NEAR(p.render.scale_y, c.scale_y, 1e-5f);
    }
}

}  // namespace
}  // namespace cw
