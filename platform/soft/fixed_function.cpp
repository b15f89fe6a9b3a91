/*
 * Turns Direct3D 7 style state into what a draw needs, then turns vertices into shapes to fill.
 * DeviceStates keeps raw state values in two maps; resolve_stage condenses them, with the bound
 * texture, into a StageSetup. That has to come first, because rectangle_of reads the setup's cull
 * mode and destination flag, and rectangle_texels its filters. Six vertices that form an upright,
 * evenly coloured quad become a QuadRect, from which rectangle_texels derives one texel map per
 * axis. Triangles go through triangle_of, whose result supplies the texel planes.
 */
#include "platform/soft/fixed_function.h"

#include <utility>

#include "platform/soft/software_device.h"

namespace cw::fixed_function {

// Clearing first matters: a state set earlier but not listed here goes back to reading as 0.
void DeviceStates::reset() {
    render_.clear();
    stage_.clear();
    render_[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
    render_[D3DRENDERSTATE_DESTBLEND] = kBlendZero;
    render_[D3DRENDERSTATE_CULLMODE] = kCullCounterClockwise;
    render_[D3DRENDERSTATE_ALPHABLENDENABLE] = 0;
    render_[D3DRENDERSTATE_COLORKEYENABLE] = 0;
    render_[D3DRENDERSTATE_LIGHTING] = 1;
    render_[D3DRENDERSTATE_AMBIENT] = 0;
    for (std::uint32_t stage = 0; stage < kMaxStages; ++stage) {
        auto set = [&](std::uint32_t state, std::uint32_t value) {
            // Writes the map directly, without set_stage_state's copying of the address state, so
            // all three address states are set below.
            stage_[stage << 16 | state] = value;
        };
        set(D3DTSS_COLOROP, stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE);
        set(D3DTSS_COLORARG1, D3DTA_TEXTURE);
        set(D3DTSS_COLORARG2, kArgCurrent);
        set(D3DTSS_ALPHAOP, stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE);
        set(D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        set(D3DTSS_ALPHAARG2, kArgCurrent);
        set(D3DTSS_ADDRESS, kAddressWrap);
        set(kTssAddressU, kAddressWrap);
        set(kTssAddressV, kAddressWrap);
        set(D3DTSS_MAGFILTER, D3DTFG_POINT);
        set(D3DTSS_MINFILTER, D3DTFN_POINT);
        set(kTssMipFilter, 1);
    }
}

std::uint32_t DeviceStates::render_state(std::uint32_t state) const {
    auto it = render_.find(state);
    return it == render_.end() ? 0 : it->second;
}

void DeviceStates::set_stage_state(std::uint32_t stage, std::uint32_t state, std::uint32_t value) {
    // Also protects the key: stage 65536 shifted left by 16 wraps to 0 and would overwrite stage
    // 0.
    if (stage >= kMaxStages) return;
    stage_[stage << 16 | state] = value;
    // resolve_stage reads only the per-axis states, so the shared one has to be copied to both.
    // The last call wins: a later kTssAddressU changes u alone.
    if (state == D3DTSS_ADDRESS) {
        stage_[stage << 16 | kTssAddressU] = value;
        stage_[stage << 16 | kTssAddressV] = value;
    }
}

std::uint32_t DeviceStates::stage_state(std::uint32_t stage, std::uint32_t state) const {
    auto it = stage_.find(stage << 16 | state);
    return it == stage_.end() ? 0 : it->second;
}

// ---------------------------------------------------------------------------
void resolve_stage(const DeviceStates& states, const SoftwareTexture* texture, StageSetup& setup) {
    // The mask drops modifier bits, so a complemented texture argument still counts as plain
    // texture.
    auto arg = [&](std::uint32_t state) {
        std::uint32_t a = states.stage_state(0, state) & kArgSelectMask;
        // Stage 0's current colour is the diffuse colour; other arguments
        // are outside the subset and read as diffuse.
        return a == D3DTA_TEXTURE ? kFromTexture : kFromDiffuse;
    };
    // Every operation is expressed as a product of two operands, selecting one being that operand
    // times one. The defaults give texture times diffuse for colour and the texture's alpha alone.
    auto operands = [&](std::uint32_t op_state, std::uint32_t arg1, std::uint32_t arg2,
                        Operand& first, Operand& second) {
        switch (states.stage_state(0, op_state)) {
            case D3DTOP_DISABLE:
                first = kFromDiffuse, second = kFromOne;
                break;
            case D3DTOP_SELECTARG1:
                first = arg(arg1), second = kFromOne;
                break;
            case D3DTOP_SELECTARG2:
                first = arg(arg2), second = kFromOne;
                break;
            default:
                first = arg(arg1), second = arg(arg2);
                break;  // MODULATE
        }
    };
    operands(D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2, setup.colour_a, setup.colour_b);
    operands(D3DTSS_ALPHAOP, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2, setup.alpha_a, setup.alpha_b);

    setup.blending = states.render_state(D3DRENDERSTATE_ALPHABLENDENABLE) != 0;
    if (setup.blending) {
        // An unknown value falls back to one for the source and zero for the destination, which is
        // the same as no blending.
        auto factor = [](std::uint32_t value, bool source) {
            switch (value) {
                case kBlendZero:
                    return kZero;
                case D3DBLEND_ONE:
                    return kOne;
                case D3DBLEND_SRCCOLOR:
                    return kSrcColour;
                case D3DBLEND_INVSRCCOLOR:
                    return kInvSrcColour;
                case D3DBLEND_SRCALPHA:
                    return kSrcAlpha;
                case D3DBLEND_INVSRCALPHA:
                    return kInvSrcAlpha;
                // The target has no alpha: its alpha reads as one.
                case kBlendDestAlpha:
                    return kOne;
                case kBlendInvDestAlpha:
                    return kZero;
                case kBlendDestColour:
                    return kDstColour;
                case kBlendInvDestColour:
                    return kInvDstColour;
                case kBlendSrcAlphaSat:
                    return kZero;  // min(As, 1 - Ad) with Ad = 1
                default:
                    return source ? kOne : kZero;
            }
        };
        std::uint32_t s = states.render_state(D3DRENDERSTATE_SRCBLEND);
        setup.src = factor(s, true);
        setup.dst = factor(states.render_state(D3DRENDERSTATE_DESTBLEND), false);
        // These two source values dictate both factors, so they come after the destination is
        // resolved and override it. With kBlendBothSrcAlpha, factor() first yields kOne by its
        // default, then both sides are replaced here.
        if (s == kBlendBothSrcAlpha) setup.src = kSrcAlpha, setup.dst = kInvSrcAlpha;
        if (s == kBlendBothInvSrcAlpha) setup.src = kInvSrcAlpha, setup.dst = kSrcAlpha;
    } else {
        setup.src = kOne;
        setup.dst = kZero;
    }
    setup.dst_dependent = needs_destination(setup.src) || needs_destination(setup.dst);

    // The setup may hold an earlier draw's values, so keying is switched off explicitly when there
    // is no texture; key and key_mask are then left as they were.
    setup.keyed = false;
    if (texture != nullptr) {
        // Without alpha the top byte means nothing, so it is masked out of the key: 0xFF102030
        // becomes 0x00102030.
        setup.key_mask = texture->alpha ? 0xFFFFFFFFu : 0x00FFFFFFu;
        setup.keyed =
            states.render_state(D3DRENDERSTATE_COLORKEYENABLE) != 0 && texture->has_colour_key;
        setup.key = texture->colour_key & setup.key_mask;
    }
    setup.mag_linear = states.stage_state(0, D3DTSS_MAGFILTER) != D3DTFG_POINT;
    setup.min_linear = states.stage_state(0, D3DTSS_MINFILTER) != D3DTFN_POINT;
    setup.address_u = states.stage_state(0, kTssAddressU);
    setup.address_v = states.stage_state(0, kTssAddressV);
    setup.cull = states.render_state(D3DRENDERSTATE_CULLMODE);
}

// ---------------------------------------------------------------------------
QuadShape rectangle_of(const ScreenVertex* v, const StageSetup& setup, const PixelRect& clip,
                       QuadRect& out) {
    const ScreenVertex &a = v[0], &b = v[1], &c = v[2];
    auto same = [](const ScreenVertex& p, const ScreenVertex& q) {
        return p.x == q.x && p.y == q.y && p.tu == q.tu && p.tv == q.tv && p.diffuse == q.diffuse;
    };
    // The comparison is exact, and NaN differs from itself, so a quad with a NaN corner ends as
    // `other`; the finite test further down is left to catch infinities.
    if (!same(v[3], b) || !same(v[5], c)) return QuadShape::other;
    const ScreenVertex& d = v[4];
    if (b.y != a.y || c.x != a.x || d.x != b.x || d.y != c.y) return QuadShape::other;
    // u may change only along x and v only along y; otherwise one map per axis could not describe
    // the texels.
    if (b.tv != a.tv || c.tu != a.tu || d.tu != b.tu || d.tv != c.tv) return QuadShape::other;
    if (b.diffuse != a.diffuse || c.diffuse != a.diffuse || d.diffuse != a.diffuse)
        return QuadShape::other;
    if (setup.dst_dependent) return QuadShape::other;

    const double x1 = static_cast<double>(a.x), y1 = static_cast<double>(a.y),
                 x2 = static_cast<double>(b.x), y2 = static_cast<double>(c.y);
    if (!std::isfinite(x1) || !std::isfinite(x2) || !std::isfinite(y1) || !std::isfinite(y2))
        return QuadShape::invisible;
    // Comes before the winding test, where a zero product would pass for counter-clockwise, and
    // keeps zero lengths out of AxisMap's division.
    if (x1 == x2 || y1 == y2) return QuadShape::invisible;
    // Both triangles wind the same way; cull them together.
    bool clockwise = (x2 - x1) * (y2 - y1) > 0;
    // Mirroring one axis flips the winding, mirroring both does not. From (0,0) to (10,10) the
    // product is 100, clockwise; to (-10,10) it is -100, culled by default.
    if ((setup.cull == kCullClockwise && clockwise) ||
        (setup.cull == kCullCounterClockwise && !clockwise))
        return QuadShape::invisible;

    // Rounding up serves both ends of the half-open range: edges 10.2 and 20.0 give columns 11 to
    // 19. Clamping happens while still in double, so a huge coordinate cannot overflow the
    // conversion to int.
    auto first_pixel = [](double edge, int lo, int hi) {
        return static_cast<int>(
            std::clamp(std::ceil(edge), static_cast<double>(lo), static_cast<double>(hi)));
    };
    // The edges stay unsorted so that a mirrored quad keeps its texel direction; only the pixel
    // range is sorted.
    out.x1 = x1;
    out.y1 = y1;
    out.x2 = x2;
    out.y2 = y2;
    out.pixels = PixelRect{first_pixel(std::min(x1, x2), clip.x0, clip.x1),
                           first_pixel(std::min(y1, y2), clip.y0, clip.y1),
                           first_pixel(std::max(x1, x2), clip.x0, clip.x1),
                           first_pixel(std::max(y1, y2), clip.y0, clip.y1)};
    return QuadShape::rectangle;
}

// Needs an `r` that rectangle_of filled in and reported as `rectangle`, since both lengths are
// divisors.
RectangleTexels rectangle_texels(const ScreenVertex* v, const QuadRect& r,
                                 const SoftwareTexture& texture, const StageSetup& setup) {
    const ScreenVertex &a = v[0], &b = v[1], &c = v[2];
    const int tw = texture.width, th = texture.height;
    RectangleTexels out{};
    out.u = AxisMap{r.x1, r.x2 - r.x1, static_cast<double>(a.tu) * tw,
                    (static_cast<double>(b.tu) - static_cast<double>(a.tu)) * tw};
    out.v = AxisMap{r.y1, r.y2 - r.y1, static_cast<double>(a.tv) * th,
                    (static_cast<double>(c.tv) - static_cast<double>(a.tv)) * th};
    // Mirrored axes have negative lengths or spans, hence fabs. 128 texels over 64 pixels give 2
    // and the minification filter; exactly 1 counts as magnified.
    const double ratio =
        std::max(std::fabs(out.u.span / out.u.length), std::fabs(out.v.span / out.v.length));
    out.linear = ratio > 1.0 ? setup.min_linear : setup.mag_linear;
    return out;
}

// ---------------------------------------------------------------------------
bool triangle_of(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                 std::uint32_t cull, Triangle& out) {
    // Only pointers are kept, so the vertices must outlive `out`. After a false return `out` is
    // partly written and must not be used.
    const ScreenVertex** v = out.v;
    v[0] = &a;
    v[1] = &b;
    v[2] = &c;
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(v[k]->x) || !std::isfinite(v[k]->y)) return false;
    auto at = [&](int k, bool y) { return static_cast<double>(y ? v[k]->y : v[k]->x); };
    // Cross product of the two edges from corner 0: (0,0), (10,0), (0,10) gives 10 * 10 - 0 * 0 =
    // 100.
    double area = (at(1, false) - at(0, false)) * (at(2, true) - at(0, true)) -
                  (at(2, false) - at(0, false)) * (at(1, true) - at(0, true));
    if (area == 0) return false;
    // With y pointing down a positive area is a clockwise triangle on screen.
    bool clockwise = area > 0;
    // Culling has to precede the swap below, which erases the original winding.
    if ((cull == kCullClockwise && clockwise) || (cull == kCullCounterClockwise && !clockwise))
        return false;
    if (area < 0) {
        // at() reads through v, so the edges computed below, and later the texel planes, follow
        // the new order.
        std::swap(v[1], v[2]);
        area = -area;
    }
    out.area = area;
    out.x0 = at(0, false);
    out.y0 = at(0, true);
    out.ex1 = at(1, false) - out.x0;
    out.ey1 = at(1, true) - out.y0;
    out.ex2 = at(2, false) - out.x0;
    out.ey2 = at(2, true) - out.y0;
    return true;
}

// Gradients stay multiplied by the area. With doubled area 100, legs of 10, width 64 and tu of 0,
// 1, 0, gx is 64 * 10 = 640, or 6.4 texels per pixel.
Plane Triangle::plane_u(int width) const {
    return plane(static_cast<double>(v[0]->tu) * width, static_cast<double>(v[1]->tu) * width,
                 static_cast<double>(v[2]->tu) * width);
}

Plane Triangle::plane_v(int height) const {
    return plane(static_cast<double>(v[0]->tv) * height, static_cast<double>(v[1]->tv) * height,
                 static_cast<double>(v[2]->tv) * height);
}

}  // namespace cw::fixed_function
