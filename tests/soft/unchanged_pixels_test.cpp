// The rectangle path leaves alone what a draw would not change: blocks of
// keyed or transparent texels, black texels added, and whole quads whose
// diffuse colour makes every texel's terms change nothing. Each case draws
// the same quad as the renderer's rectangle and as two triangles (the
// general path, which skips nothing) over the same picture: the two frames
// must be equal, and the case says whether the picture changes at all.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "device_fixture.h"

namespace cw::test {
namespace {

constexpr std::uint32_t kMagenta = 0x00FF00FF;
constexpr std::uint32_t kBlendZero = 1;
constexpr int kWidth = 96, kHeight = 6;
constexpr int kTexels = 48;  // a row, magnified twice across and three times down

// Two rows of the texels a case's string names.
std::vector<std::uint32_t> texels(const std::string& row, bool alpha) {
    std::vector<std::uint32_t> out;
    for (int pass = 0; pass < 2; ++pass)
        for (char c : row) {
            switch (c) {
                case 'k':
                    out.push_back(kMagenta);
                    break;  // keyed (clear, with alpha)
                case '0':
                    out.push_back(alpha ? 0x00FFFFFFu : 0x000000u);
                    break;  // clear / black
                case 'w':
                    out.push_back(alpha ? 0xFFFFFFFFu : 0xFFFFFFu);
                    break;
                default:
                    out.push_back(alpha ? 0x80C08040u : 0xC08040u);
                    break;
            }
        }
    return out;
}

struct Case {
    const char* name;
    const char* row;  // 48 texels: k keyed, 0 black (or clear), w white, c a colour
    bool alpha_texture;
    std::uint32_t src_blend, dst_blend, alpha_op;
    std::uint32_t diffuse;
    bool changes;
};

// Single texels among keyed and black ones: a 16-pixel block is eight texels.
constexpr const char* kSpeckled = "kkkkkkkkkkkkkkkkkkkkwkkkkkkkkkk0000000c000000000";
constexpr const char* kBusy = "wwccwwccwwccwwccwwccwwccwwccwwccwwccwwccwwccwwcc";

const Case kCases[] = {
    {"added, black diffuse", kBusy, false, D3DBLEND_ONE, D3DBLEND_ONE, D3DTOP_SELECTARG2,
     0xFF000000, false},
    {"added, the faintest diffuse", kBusy, false, D3DBLEND_ONE, D3DBLEND_ONE, D3DTOP_SELECTARG2,
     0xFF010101, true},
    {"added, single texels among black ones and holes", kSpeckled, false, D3DBLEND_ONE,
     D3DBLEND_ONE, D3DTOP_SELECTARG2, 0xFF808080, true},
    {"alpha blend, alpha 0", kBusy, false, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA,
     D3DTOP_SELECTARG2, 0x00FFFFFF, false},
    {"alpha blend, alpha 1", kBusy, false, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA,
     D3DTOP_SELECTARG2, 0x01FFFFFF, true},
    {"alpha blend, single texels among holes", kSpeckled, false, D3DBLEND_SRCALPHA,
     D3DBLEND_INVSRCALPHA, D3DTOP_SELECTARG2, 0xC0FFFFFF, true},
    {"colour blend, black diffuse", kBusy, false, D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR,
     D3DTOP_SELECTARG2, 0xFF000000, false},
    {"colour blend, grey diffuse", kSpeckled, false, D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR,
     D3DTOP_SELECTARG2, 0xFF808080, true},
    {"black diffuse, destination scaled by the alpha", kBusy, false, kBlendZero, D3DBLEND_SRCALPHA,
     D3DTOP_SELECTARG2, 0x80000000, true},
    {"texture alpha times diffuse, single texels among clear ones", kSpeckled, true,
     D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DTOP_MODULATE, 0x80FFFFFF, true},
    {"texture alpha times diffuse alpha 0", kBusy, true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA,
     D3DTOP_MODULATE, 0x00FFFFFF, false},
    {"texture alpha alone, diffuse alpha 0", kSpeckled, true, D3DBLEND_SRCALPHA,
     D3DBLEND_INVSRCALPHA, D3DTOP_SELECTARG1, 0x00FFFFFF, true},
};

class UnchangedPixels : public DeviceFixture, public ::testing::WithParamInterface<Case> {
protected:
    // A picture that every channel of every pixel can show a change on,
    // copied in one to one from a texture.
    void paint(TextureHandle picture) {
        device().set_texture(0, picture);
        blend(D3DBLEND_ONE, kBlendZero);
        draw(quad(0, 0, kWidth, kHeight, 0xFFFFFFFF));
    }
    std::vector<std::uint32_t> frame() const {
        FrameView back = hp.back_buffer();
        std::vector<std::uint32_t> out;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) out.push_back(back.at(x, y));
        return out;
    }
};

TEST_P(UnchangedPixels, TheRectangleLeavesAloneWhatTheTrianglesLeaveAlone) {
    const Case& c = GetParam();
    open(kWidth, kHeight);
    std::vector<std::uint32_t> gradient;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            gradient.push_back(0x203040u + static_cast<std::uint32_t>(x * 0x010203 + y * 0x030201));
    TextureHandle picture = texture(131, kWidth, gradient);
    device().set_default_colour_key(kMagenta);
    TextureHandle t =
        texture(130, kTexels, texels(c.row, c.alpha_texture), c.alpha_texture, !c.alpha_texture);
    auto draw_case = [&](const std::vector<ScreenVertex>& vertices) {
        paint(picture);
        device().set_texture(0, t);
        blend(c.src_blend, c.dst_blend);
        device().set_texture_stage_state(0, D3DTSS_ALPHAOP, c.alpha_op);
        draw(vertices);
        std::vector<std::uint32_t> out = frame();
        device().set_texture_stage_state(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        return out;
    };

    paint(picture);
    const std::vector<std::uint32_t> before = frame();
    const auto q = quad(0, 0, kWidth, kHeight, c.diffuse);
    const std::vector<std::uint32_t> reference = draw_case(as_triangles(q));
    const std::vector<std::uint32_t> drawn = draw_case(q);

    EXPECT_EQ(drawn, reference);
    EXPECT_EQ(reference != before, c.changes);
}

std::string case_name(const ::testing::TestParamInfo<Case>& param) {
    std::string name;
    for (const char* p = param.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, UnchangedPixels, ::testing::ValuesIn(kCases), case_name);

}  // namespace
}  // namespace cw::test
