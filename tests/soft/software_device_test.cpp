// The software device against Direct3D 7's measured conventions: blending in
// 8 bits, colour keys, sampling, the fill rule, clipping, stage-0 alpha.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "device_fixture.h"

namespace cw::test {
namespace {

constexpr std::uint32_t kMagenta = 0x00FF00FF;
constexpr std::uint32_t kBlendZero = 1;
constexpr std::uint32_t kCullCounterClockwise = 3;

// Most cases run twice: as the renderer's quad (one rectangle) and as the
// same quad in two triangles of another vertex order (the general path).
// Both must give the same pixels.
enum class Path { rectangle, triangles };

std::string path_name(const ::testing::TestParamInfo<Path>& info) {
    return info.param == Path::rectangle ? "rectangle" : "triangles";
}

class DeviceTest : public DeviceFixture, public ::testing::WithParamInterface<Path> {
protected:
    void draw_quad(float x1, float y1, float x2, float y2, std::uint32_t colour, float tu1 = 0,
                   float tv1 = 0, float tu2 = 1, float tv2 = 1) {
        auto q = quad(x1, y1, x2, y2, colour, tu1, tv1, tu2, tv2);
        const SoftwareDevice::Stats before = rasteriser().stats();
        draw(GetParam() == Path::rectangle ? q : as_triangles(q));
        const SoftwareDevice::Stats& after = rasteriser().stats();
        if (GetParam() == Path::rectangle)
            EXPECT_EQ(after.triangles, before.triangles)
                << "the renderer's quad left the fast path";
        else
            EXPECT_EQ(after.rectangles, before.rectangles);
    }

    // The texel indices a row of pixels shows, for a texture whose texel i
    // holds the grey level i.
    std::vector<int> row_of_texels(int width) {
        std::vector<int> out;
        for (int x = 0; x < width; ++x) out.push_back(static_cast<int>(pixel(x, 0) & 0xFF));
        return out;
    }
};

INSTANTIATE_TEST_SUITE_P(Paths, DeviceTest, ::testing::Values(Path::rectangle, Path::triangles),
                         path_name);

std::vector<std::uint32_t> grey_ramp(int n) {
    std::vector<std::uint32_t> t;
    for (int i = 0; i < n; ++i) t.push_back(0x010101u * static_cast<std::uint32_t>(i));
    return t;
}

// --- blending --------------------------------------------------------------------

struct BlendCase {
    std::uint32_t texel, diffuse;  // stage 0: colour texel x diffuse, alpha the diffuse alpha
    std::uint32_t src, dst;
    std::uint32_t destination, result;
};

// The fixture table measured on the reference platform, and one row that
// shows the channels are blended independently.
const BlendCase kBlendTable[] = {
    {0xFFFFFF, 0x80FFFFFF, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0x000000, 0x808080},
    {0xFFFFFF, 0x80FFFFFF, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0x404040, 0xA0A0A0},
    {0xFFFFFF, 0x01FFFFFF, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0x404040, 0x414141},
    {0x808080, 0x80C0C0C0, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0x202020, 0x404040},
    {0x808080, 0xFFC0C0C0, D3DBLEND_ONE, D3DBLEND_ONE, 0xA0A0A0, 0xFFFFFF},
    {0x808080, 0xFF404040, D3DBLEND_ONE, D3DBLEND_ONE, 0x101010, 0x303030},
    {0xFFFFFF, 0xFF808080, D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR, 0x404040, 0x606060},
    {0x808080, 0xFFC0C0C0, D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR, 0x404040, 0x4C4C4C},
    {0xFFFFFF, 0xFF010101, D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR, 0x404040, 0x404040},
    {0xFF8000, 0x80FFFFFF, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0x204060, 0x906030},
    // A factor of one keeps a full channel full: 255 x 255 / 255 rounds to
    // 255, where dropping the rounding's correction gives 254.
    {0x000000, 0x00FFFFFF, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0xFFFFFF, 0xFFFFFF},
    {0x000000, 0xFFFFFFFF, D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR, 0xFFFEFD, 0xFFFEFD},
};

TEST_P(DeviceTest, BlendFixtureTable) {
    // 13 pixels a row: eight for the widest kernel, four for the next, one
    // for the plain tail, so every kernel meets every row of the table.
    open(13, 3);
    for (const BlendCase& c : kBlendTable) {
        SCOPED_TRACE(::testing::Message() << std::hex << "texel " << c.texel << " diffuse "
                                          << c.diffuse << " destination " << c.destination);
        fill(c.destination);
        device().set_texture(0, texture(130, 1, {c.texel}));
        blend(c.src, c.dst);
        draw_quad(0, 0, 13, 3, c.diffuse);
        expect_frame(std::vector<std::uint32_t>(39, c.result));
    }
}

// A texel equal to the key leaves the destination as it was in all three
// modes, while its neighbour is drawn.
TEST_P(DeviceTest, ColourKeyInEveryBlendMode) {
    const std::uint32_t modes[][2] = {{D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
                                      {D3DBLEND_ONE, D3DBLEND_ONE},
                                      {D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR},
                                      {D3DBLEND_ONE, kBlendZero}};
    open(4, 1);
    for (const auto& m : modes) {
        SCOPED_TRACE(::testing::Message() << "blend " << m[0] << "/" << m[1]);
        fill(0x404040);
        // The top byte of an X8R8G8B8 texel is not part of its colour.
        device().set_texture(
            0, texture(130, 2, {0x00C08040, 0xAB000000 | kMagenta}, false, true, kMagenta));
        blend(m[0], m[1]);
        draw_quad(0, 0, 4, 1, 0xFFFFFFFF);
        EXPECT_NE(pixel(0, 0), 0x404040u);
        EXPECT_NE(pixel(1, 0), 0x404040u);
        EXPECT_EQ(pixel(2, 0), 0x404040u);
        EXPECT_EQ(pixel(3, 0), 0x404040u);
    }
}

// Keying needs both the render state and a key on the texture.
TEST_P(DeviceTest, ColourKeyNeedsTheStateAndAKey) {
    open(1, 1);
    blend(D3DBLEND_ONE, kBlendZero);
    struct {
        bool enabled, keyed;
        std::uint32_t result;
    } cases[] = {{true, true, 0x404040}, {false, true, kMagenta}, {true, false, kMagenta}};
    for (const auto& c : cases) {
        fill(0x404040);
        device().set_render_state(D3DRENDERSTATE_COLORKEYENABLE, c.enabled ? 1 : 0);
        device().set_texture(0, texture(130, 1, {kMagenta}, true, c.keyed, kMagenta));
        draw_quad(0, 0, 1, 1, 0xFFFFFFFF);
        EXPECT_EQ(pixel(0, 0), c.result) << c.enabled << c.keyed;
    }
}

// Textures made without alpha take the default colour key set before them.
TEST_F(DeviceFixture, DefaultColourKeyAppliesToTexturesWithoutAlpha) {
    open(2, 1);
    device().set_default_colour_key(kMagenta);
    device().set_texture(0, texture(130, 2, {kMagenta, 0x00FFFFFF}));
    fill(0x123456);
    draw(quad(0, 0, 2, 1, 0xFFFFFFFF));
    EXPECT_EQ(pixel(0, 0), 0x123456u);
    EXPECT_EQ(pixel(1, 0), 0xFFFFFFu);
    device().texture_create(131, 1, 1, true);
    EXPECT_FALSE(hp.texture(131)->has_colour_key);
}

// With no texture bound the colour and the alpha are the diffuse colour's.
TEST_P(DeviceTest, NullTextureDrawsTheDiffuseColour) {
    open(2, 2);
    device().set_texture(0, kNoTexture);
    fill(0x000000);
    draw_quad(0, 0, 2, 2, 0x80FF4000);
    expect_frame(std::vector<std::uint32_t>(4, 0x802000));
    blend(D3DBLEND_ONE, D3DBLEND_ONE);
    fill(0x101010);
    draw_quad(0, 0, 2, 2, 0x80404040);
    expect_frame(std::vector<std::uint32_t>(4, 0x505050));
}

// --- sampling ----------------------------------------------------------------------

// Point sampling takes texel floor(u * width) at the pixel's integer
// coordinates: a four-texel row over 6 and 12 pixels, as measured.
TEST_P(DeviceTest, PointMagnificationRows) {
    open(12, 1);
    blend(D3DBLEND_ONE, kBlendZero);
    device().set_texture(0, texture(130, 4, grey_ramp(4)));
    draw_quad(0, 0, 6, 1, 0xFFFFFFFF);
    EXPECT_EQ(row_of_texels(6), (std::vector<int>{0, 0, 1, 2, 2, 3}));
    draw_quad(0, 0, 12, 1, 0xFFFFFFFF);
    EXPECT_EQ(row_of_texels(12), (std::vector<int>{0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3}));
}

// The same along y, from a part of the texture (tv from 0.25 to 0.75).
TEST_P(DeviceTest, PointMagnificationColumnOfASubRectangle) {
    open(1, 6);
    blend(D3DBLEND_ONE, kBlendZero);
    device().set_texture(0, texture(130, 1, grey_ramp(8)));
    draw_quad(0, 0, 1, 6, 0xFFFFFFFF, 0, 0.25f, 1, 0.75f);
    std::vector<int> column;
    for (int y = 0; y < 6; ++y) column.push_back(static_cast<int>(pixel(0, y) & 0xFF));
    EXPECT_EQ(column, (std::vector<int>{2, 2, 3, 4, 4, 5}));
}

// Minified 2:1 (8 texels over 4 pixels), the minification filter decides:
// linear, the default, mixes the two texels either side of the sample point
// u * width - 0.5 (so pixel i mixes texels 2i - 1 and 2i, clamped at the
// edge); point takes texel 2i. Magnified (2 texels over 4 pixels), it stays
// point-sampled with a linear minification filter and turns linear with a
// linear magnification filter: u * width - 0.5 = -0.5, 0, 0.5, 1 gives
// clamped, texel 0, halfway, texel 1.
TEST_P(DeviceTest, MinificationAndMagnificationFilters) {
    const std::vector<std::uint32_t> eight = {10, 20, 40, 60, 100, 120, 200, 250}, two = {0, 200};
    struct Case {
        const char* name;
        const std::vector<std::uint32_t>& texels;
        std::uint32_t state, value;
        std::vector<int> row;
    } cases[] = {
        {"minified, linear", eight, D3DTSS_MINFILTER, D3DTFN_LINEAR, {10, 30, 80, 160}},
        {"minified, point", eight, D3DTSS_MINFILTER, D3DTFN_POINT, {10, 40, 100, 200}},
        {"magnified, default", two, D3DTSS_MINFILTER, D3DTFN_LINEAR, {0, 0, 200, 200}},
        {"magnified, linear", two, D3DTSS_MAGFILTER, D3DTFG_LINEAR, {0, 0, 100, 200}},
    };
    open(4, 1);
    blend(D3DBLEND_ONE, kBlendZero);
    int number = 130;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device().set_texture(0, texture(number++, static_cast<int>(c.texels.size()), c.texels));
        device().set_texture_stage_state(0, c.state, c.value);
        draw_quad(0, 0, 4, 1, 0xFFFFFFFF);
        EXPECT_EQ(row_of_texels(4), c.row);
    }
}

// Linear filtering never lets the key colour bleed in: a keyed neighbour is
// replaced by the texel point sampling would take, and a pixel whose own
// texel is keyed is not drawn.
TEST_P(DeviceTest, LinearMinificationAroundKeyedTexels) {
    open(2, 1);
    blend(D3DBLEND_ONE, kBlendZero);
    fill(0x000001);
    device().set_texture(
        0, texture(130, 4, {0x202020, kMagenta, 0x606060, kMagenta}, false, true, kMagenta));
    draw_quad(0, 0, 2, 1, 0xFFFFFFFF);
    EXPECT_EQ(pixel(0, 0), 0x202020u);
    EXPECT_EQ(pixel(1, 0), 0x606060u);  // texels 1 (keyed) and 2
    device().set_texture(
        0, texture(131, 4, {0x202020, 0x404040, kMagenta, 0x808080}, false, true, kMagenta));
    fill(0x000001);
    draw_quad(0, 0, 2, 1, 0xFFFFFFFF);
    EXPECT_EQ(pixel(1, 0), 0x000001u);  // its own texel (2) is keyed
}

// Clamp addressing repeats the edge texels beyond 0..1; wrap repeats the texture.
TEST_P(DeviceTest, AddressingAtTheTextureEdge) {
    open(8, 1);
    blend(D3DBLEND_ONE, kBlendZero);
    device().set_texture(0, texture(130, 4, grey_ramp(4)));
    draw_quad(0, 0, 8, 1, 0xFFFFFFFF, -0.5f, 0, 1.5f, 1);
    EXPECT_EQ(row_of_texels(8), (std::vector<int>{0, 0, 0, 1, 2, 3, 3, 3}));
    device().set_texture_stage_state(0, D3DTSS_ADDRESS, 1);  // wrap
    draw_quad(0, 0, 8, 1, 0xFFFFFFFF, -0.5f, 0, 1.5f, 1);
    EXPECT_EQ(row_of_texels(8), (std::vector<int>{2, 3, 0, 1, 2, 3, 0, 1}));
}

// A quad drawn right to left and bottom to top mirrors the texture.
TEST_P(DeviceTest, ReversedQuadMirrorsTheTexture) {
    open(4, 1);
    blend(D3DBLEND_ONE, kBlendZero);
    device().set_texture(0, texture(130, 4, grey_ramp(4)));
    draw_quad(4, 1, 0, 0, 0xFFFFFFFF);
    // u runs from 0 at x = 4 to 1 at x = 0: pixel x samples texel 4 - x,
    // clamped to the last texel at x = 0.
    EXPECT_EQ(row_of_texels(4), (std::vector<int>{3, 3, 2, 1}));
}

// --- stage 0 alpha -----------------------------------------------------------------

TEST_P(DeviceTest, AlphaFromDiffuseOrTextureTimesDiffuse) {
    open(1, 1);
    struct {
        bool texture_alpha;
        std::uint32_t texel, diffuse, alpha_op, result;
    } cases[] = {
        {true, 0x80FFFFFF, 0xFFFFFFFF, D3DTOP_SELECTARG2, 0xFFFFFF},  // texture alpha ignored
        {true, 0x80FFFFFF, 0xFFFFFFFF, D3DTOP_MODULATE, 0x808080},
        {true, 0x80FFFFFF, 0x80FFFFFF, D3DTOP_MODULATE, 0x404040},   // 0x80 x 0x80
        {false, 0x00FFFFFF, 0x80FFFFFF, D3DTOP_MODULATE, 0x808080},  // X8 texels are opaque
        {false, 0x00FFFFFF, 0x80FFFFFF, D3DTOP_SELECTARG2, 0x808080},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << std::hex << c.texel << " " << c.diffuse << " op " << c.alpha_op);
        fill(0);
        device().set_texture_stage_state(0, D3DTSS_ALPHAOP, c.alpha_op);
        device().set_texture(0, texture(1, 1, {c.texel}, c.texture_alpha));
        draw_quad(0, 0, 1, 1, c.diffuse);
        EXPECT_EQ(pixel(0, 0), c.result);
    }
}

// --- coverage ------------------------------------------------------------------------

struct EdgeCase {
    float from, to;
    std::vector<int> covered;
};

// Pixels are covered at their integer coordinates, left and top edges
// included, right and bottom edges excluded.
const EdgeCase kEdges[] = {
    {0.4f, 2.4f, {1, 2}}, {0.5f, 2.5f, {1, 2}},
    {1.0f, 3.0f, {1, 2}}, {0.99f, 1.01f, {1}},
    {1.0f, 1.0f, {}},     {1.2f, 1.8f, {}},
    {-0.5f, 0.5f, {0}},   {-3.0f, 0.0f, {}},
    {5.0f, 9.0f, {5}},    {0.0f, 6.0f, {0, 1, 2, 3, 4, 5}},
};

TEST_P(DeviceTest, PixelCentresAndTopLeftRule) {
    open(6, 6);
    device().set_texture(0, kNoTexture);
    blend(D3DBLEND_ONE, kBlendZero);
    for (const EdgeCase& e : kEdges) {
        SCOPED_TRACE(::testing::Message() << e.from << " to " << e.to);
        for (bool vertical : {false, true}) {
            fill(0);
            if (vertical)
                draw_quad(2, e.from, 3, e.to, 0xFFFFFFFF);
            else
                draw_quad(e.from, 2, e.to, 3, 0xFFFFFFFF);
            std::vector<int> covered;
            for (int i = 0; i < 6; ++i)
                if (pixel(vertical ? 2 : i, vertical ? i : 2) != 0) covered.push_back(i);
            EXPECT_EQ(covered, e.covered) << (vertical ? "vertical" : "horizontal");
        }
    }
}

// Nothing is drawn outside the viewport: the bars keep what they held, and
// the viewport's clear stays inside it too.
TEST_P(DeviceTest, ViewportClipsDrawingAndClearing) {
    open(8, 6);
    fill(0x123456);
    device().set_viewport(Viewport{2, 1, 4, 3, 0.0f, 1.0f});
    device().clear(D3DCLEAR_TARGET, 0xFF000000, 0.0f, 0);
    device().set_texture(0, kNoTexture);
    blend(D3DBLEND_ONE, D3DBLEND_ONE);
    draw_quad(-100, -50, 300, 200, 0xFF202020);
    std::vector<std::uint32_t> expected(48, 0x123456);
    for (int y = 1; y < 4; ++y)
        for (int x = 2; x < 6; ++x) expected[static_cast<std::size_t>(y * 8 + x)] = 0x202020;
    expect_frame(expected);
}

// A viewport reaching past the buffer is cut at the buffer's edge.
TEST_F(DeviceFixture, ViewportLargerThanTheBuffer) {
    open(4, 2);
    fill(0x111111);
    device().set_viewport(Viewport{2, 0, 1000, 1000, 0.0f, 1.0f});
    device().clear(D3DCLEAR_TARGET, 0xFFFFFFFF, 0.0f, 0);
    expect_frame({0x111111, 0x111111, 0xFFFFFF, 0xFFFFFF, 0x111111, 0x111111, 0xFFFFFF, 0xFFFFFF});
    device().set_texture(0, kNoTexture);
    draw(quad(-10, -10, 10, 10, 0xFF000000));
    expect_frame({0x111111, 0x111111, 0, 0, 0x111111, 0x111111, 0, 0});
}

// --- general triangles -------------------------------------------------------------

// A right triangle: pixel (x, y) is inside when x + y < 8; its left and top
// edges are drawn, the hypotenuse is not.
TEST_F(DeviceFixture, TriangleFollowsTheTopLeftRule) {
    open(9, 9);
    fill(0);
    blend(D3DBLEND_ONE, kBlendZero);
    device().set_texture(0, kNoTexture);
    std::vector<ScreenVertex> v = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                   {8, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                   {0, 8, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
    draw(v);
    std::vector<std::uint32_t> expected(81, 0);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            if (x + y < 8) expected[static_cast<std::size_t>(y * 9 + x)] = 0xFFFFFF;
    expect_frame(expected);
}

// Triangles sharing edges cover every pixel once: a fan of four around a
// point inside, drawn additively, leaves no pixel doubled and none missed.
TEST_F(DeviceFixture, SharedEdgesAreDrawnOnce) {
    open(10, 10);
    fill(0);
    blend(D3DBLEND_ONE, D3DBLEND_ONE);
    device().set_texture(0, kNoTexture);
    auto v = [](float x, float y) { return ScreenVertex{x, y, 0.5f, 1, 0xFF101010, 0, 0}; };
    ScreenVertex c = v(4.5f, 3.0f);
    ScreenVertex corners[4] = {v(0.3f, 0.6f), v(9.2f, 0.0f), v(8.0f, 9.5f), v(1.0f, 7.0f)};
    std::vector<ScreenVertex> fan;
    for (int i = 0; i < 4; ++i) {
        fan.push_back(c);
        fan.push_back(corners[i]);
        fan.push_back(corners[(i + 1) % 4]);
    }
    draw(fan);
    int covered = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            std::uint32_t p = pixel(x, y);
            EXPECT_TRUE(p == 0 || p == 0x101010) << x << "," << y << " " << std::hex << p;
            covered += p != 0;
        }
    EXPECT_GT(covered, 50);
}

// Gouraud shading: colours are interpolated across a triangle.
TEST_F(DeviceFixture, TriangleInterpolatesDiffuse) {
    open(5, 1);
    fill(0);
    blend(D3DBLEND_ONE, kBlendZero);
    device().set_texture(0, kNoTexture);
    std::vector<ScreenVertex> v = {{0, 0, 0.5f, 1, 0xFF000000, 0, 0},
                                   {4, 0, 0.5f, 1, 0xFF0000FF, 0, 0},
                                   {0, 4, 0.5f, 1, 0xFF000000, 0, 0}};
    draw(v);
    // Blue runs 0, 63.75, 127.5, 191.25 along the top row.
    EXPECT_EQ(row_pixels(5),
              (std::vector<std::uint32_t>{0x000000, 0x000040, 0x000080, 0x0000BF, 0}));
}

// Direct3D's default culls counter-clockwise triangles; CULL_NONE draws both.
TEST_F(DeviceFixture, CullMode) {
    open(2, 2);
    device().set_texture(0, kNoTexture);
    blend(D3DBLEND_ONE, kBlendZero);
    auto q = quad(0, 0, 2, 2, 0xFFFFFFFF);
    auto mirrored = quad(2, 0, 0, 2, 0xFFFFFFFF);  // counter-clockwise on screen
    device().set_render_state(D3DRENDERSTATE_CULLMODE, kCullCounterClockwise);
    fill(0);
    draw(mirrored);
    EXPECT_EQ(pixel(0, 0), 0u);
    draw(q);
    EXPECT_EQ(pixel(0, 0), 0xFFFFFFu);
    device().set_render_state(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    fill(0);
    draw(as_triangles(mirrored));
    EXPECT_EQ(pixel(1, 1), 0xFFFFFFu);
}

// --- scenes and refusals --------------------------------------------------------------

TEST_F(DeviceFixture, DrawsOnlyInsideAScene) {
    open(2, 2);
    device().set_texture(0, kNoTexture);
    blend(D3DBLEND_ONE, kBlendZero);
    fill(0);
    device().end_scene();
    draw(quad(0, 0, 2, 2, 0xFFFFFFFF));
    EXPECT_EQ(pixel(0, 0), 0u);
    EXPECT_EQ(rasteriser().stats().refused, 1u);
    EXPECT_TRUE(device().begin_scene());
    EXPECT_FALSE(device().begin_scene());  // one scene at a time
    auto v = quad(0, 0, 2, 2, 0xFFFFFFFF);
    device().draw_primitive(5, kScreenVertexFvf, v.data(), 6, 0);  // strips are outside the subset
    device().draw_primitive(D3DPT_TRIANGLELIST, 0x142, v.data(), 6, 0);
    EXPECT_EQ(pixel(0, 0), 0u);
    draw(v);
    EXPECT_EQ(pixel(0, 0), 0xFFFFFFu);
}

// Non-finite or enormous coordinates draw nothing wrong and crash nothing,
// on either path (a NaN never compares equal, so such quads take the general one).
TEST_F(DeviceFixture, WildCoordinatesAreSafe) {
    open(4, 4);
    fill(0);
    device().set_texture(0, texture(130, 2, {0x111111, 0x222222}));
    blend(D3DBLEND_ONE, kBlendZero);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (bool split : {false, true}) {
        auto both = [&](const std::vector<ScreenVertex>& q) { draw(split ? as_triangles(q) : q); };
        both(quad(nan, 0, 4, 4, 0xFFFFFFFF));
        both(quad(0, -inf, 4, inf, 0xFFFFFFFF));
        expect_frame(std::vector<std::uint32_t>(16, 0));
        both(quad(-1e30f, -1e30f, 1e30f, 1e30f, 0xFFFFFFFF, 0, 0, 1e20f, nan));
        both(quad(0, 0, 4, 4, 0xFFFFFFFF, -1e30f, nan, 1e30f, inf));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                std::uint32_t p = pixel(x, y);
                EXPECT_TRUE(p == 0x111111 || p == 0x222222) << std::hex << p;
            }
        fill(0);
    }
}

}  // namespace
}  // namespace cw::test
