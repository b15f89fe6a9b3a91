// What every device of ours shares of the Direct3D 7 fixed-function device it
// stands for: the state values the seam does not name, the states with their
// defaults, the stage-0 and blend set-up a draw resolves from them, the
// pixels a viewport and the renderer's quads cover, and the texel each pixel
// column or row of a quad samples. The software device and the OpenGL device
// both take these from here, which is what keeps their pictures the same.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "platform/platform.h"

namespace cw {

struct SoftwareTexture;

namespace fixed_function {

// Direct3D 7 values beyond those the seam names.
enum : std::uint32_t {
    kBlendZero = 1,
    kBlendDestAlpha = 7,
    kBlendInvDestAlpha = 8,
    kBlendDestColour = 9,
    kBlendInvDestColour = 10,
    kBlendSrcAlphaSat = 11,
    kBlendBothSrcAlpha = 12,
    kBlendBothInvSrcAlpha = 13,

    kCullClockwise = 2,
    kCullCounterClockwise = 3,

    kTssAddressU = 13,
    kTssAddressV = 14,
    kTssMipFilter = 18,
    kAddressWrap = 1,
    kAddressMirror = 2,

    kArgSelectMask = 0x0F,
    kArgCurrent = 1,
};

constexpr std::uint32_t kMaxStages = 8;

// Where a stage-0 operand comes from (the GL device's shader uses the same
// numbers).
enum Operand : std::uint8_t { kFromTexture, kFromDiffuse, kFromOne };

// Blend factors after folding away what an X8R8G8B8 target makes constant
// (the first six are also the shader's numbers).
enum Factor : std::uint8_t {
    kZero,
    kOne,
    kSrcColour,
    kInvSrcColour,
    kSrcAlpha,
    kInvSrcAlpha,
    kDstColour,
    kInvDstColour,
};

inline bool needs_destination(Factor f) { return f == kDstColour || f == kInvDstColour; }

// Render and texture stage states, stored as set, known or not.
class DeviceStates {
public:
    DeviceStates() { reset(); }

    // Direct3D 7's documented defaults, so that a draw before any state is
    // set behaves as it would there.
    void reset();

    void set_render_state(std::uint32_t state, std::uint32_t value) { render_[state] = value; }
    std::uint32_t render_state(std::uint32_t state) const;
    // Stages past the last are ignored; the Direct3D 6 style address state
    // sets both directions.
    void set_stage_state(std::uint32_t stage, std::uint32_t state, std::uint32_t value);
    std::uint32_t stage_state(std::uint32_t stage, std::uint32_t state) const;

private:
    std::unordered_map<std::uint32_t, std::uint32_t> render_;
    std::unordered_map<std::uint32_t, std::uint32_t> stage_;  // stage << 16 | state
};

// Stage 0 and the blend of one draw, resolved from the states.
struct StageSetup {
    Operand colour_a = kFromTexture, colour_b = kFromDiffuse;
    Operand alpha_a = kFromDiffuse, alpha_b = kFromOne;
    bool blending = false;  // alpha blending enabled
    Factor src = kOne, dst = kZero;
    bool dst_dependent = false;  // a factor reads the destination colour
    bool keyed = false;          // colour keying on and the texture has a key
    std::uint32_t key = 0;       // compared under key_mask
    std::uint32_t key_mask = 0;
    bool mag_linear = false, min_linear = false;
    std::uint32_t address_u = kAddressWrap, address_v = kAddressWrap;
    std::uint32_t cull = kCullCounterClockwise;
};

// The set-up of a draw with `texture` (null for none) bound to stage 0.
void resolve_stage(const DeviceStates& states, const SoftwareTexture* texture, StageSetup& setup);

// A half-open rectangle of pixels.
struct PixelRect {
    int x0, y0, x1, y1;
};

// The viewport's pixels within a target of this size.
inline PixelRect viewport_pixels(const Viewport& viewport, int width, int height) {
    auto limit = [](std::uint64_t v, int size) {
        return static_cast<int>(std::min<std::uint64_t>(v, static_cast<std::uint64_t>(size)));
    };
    return PixelRect{limit(viewport.dwX, width), limit(viewport.dwY, height),
                     limit(std::uint64_t{viewport.dwX} + viewport.dwWidth, width),
                     limit(std::uint64_t{viewport.dwY} + viewport.dwHeight, height)};
}

// Texel index of a texel coordinate; far outside any texture the conversion
// stays defined for wild input.
inline std::int32_t clamp_index(double t) {
    if (!(t > -1.0e9)) return -1000000000;
    if (t > 1.0e9) return 1000000000;
    return static_cast<std::int32_t>(std::floor(t));
}

// A texel index put through an addressing mode.
inline std::int32_t address(std::int32_t i, std::int32_t size, std::uint32_t mode) {
    if (mode == kAddressWrap) {
        std::int32_t m = i % size;
        return m < 0 ? m + size : m;
    }
    if (mode == kAddressMirror) {
        std::int32_t period = 2 * size;
        std::int32_t m = i % period;
        if (m < 0) m += period;
        return m < size ? m : period - 1 - m;
    }
    // Clamp, and border (which the program never uses) taken as clamp.
    return std::clamp(i, 0, size - 1);
}

// The renderer's quad, (x1,y1) (x2,y1) (x1,y2) (x2,y1) (x2,y2) (x1,y2) with
// one colour and texture coordinates following the corners, and the pixels
// whose integer coordinates it covers (left and top edges included, right
// and bottom edges excluded) within the clip rectangle; none may be left.
struct QuadRect {
    double x1, y1, x2, y2;
    PixelRect pixels;
};

enum class QuadShape {
    other,      // not such a quad, or one the setup cannot draw as a rectangle
    invisible,  // such a quad, but without area, with a corner not finite, or culled
    rectangle,
};

QuadShape rectangle_of(const ScreenVertex* v, const StageSetup& setup, const PixelRect& clip,
                       QuadRect& out);

// Texel coordinate of a pixel along one axis of a rectangle whose edges p1,
// p2 carry the coordinates t1, t2 (in texels). One division, done last, so a
// pixel that lies exactly on a texel boundary lands on it.
struct AxisMap {
    double p1, length, base, span;
    double at(int pixel) const { return base + ((pixel - p1) * span) / length; }
};

// One pixel column (or row) of a rectangle: the texel that point sampling
// takes, and the two texels and weight (0..256) of linear filtering.
struct AxisTap {
    std::int32_t nearest, first, second, weight;
};

// How a rectangle maps onto its texture, and whether it is filtered:
// magnified or minified is decided once for the quad from the larger of the
// two texel-to-pixel ratios, as the level of detail would be.
struct RectangleTexels {
    AxisMap u, v;
    bool linear;
};

RectangleTexels rectangle_texels(const ScreenVertex* v, const QuadRect& rectangle,
                                 const SoftwareTexture& texture, const StageSetup& setup);

// The taps of `count` pixels from `first` on; without `linear` only the
// nearest texel is written.
inline void fill_axis_taps(AxisTap* taps, const AxisMap& m, int first, int count, int size,
                           std::uint32_t mode, bool linear) {
    for (int k = 0; k < count; ++k) {
        double t = m.at(first + k);
        AxisTap& tap = taps[k];
        tap.nearest = address(clamp_index(t), size, mode);
        if (linear) {
            // Texel centres lie at i + 0.5.
            double s = t - 0.5;
            std::int32_t i0 = clamp_index(s);
            double frac = std::isfinite(s) ? s - std::floor(s) : 0.0;
            tap.first = address(i0, size, mode);
            tap.second = address(i0 + 1, size, mode);
            tap.weight = static_cast<std::int32_t>(frac * 256.0 + 0.5);
        }
    }
}

// Any other triangle: its vertices wound clockwise on screen (y down), its
// doubled area, and attribute planes value = f0 + (gx * (x - x0) + gy *
// (y - y0)) / area, the division last so that exact texel boundaries stay
// exact.
struct Plane {
    double f0, gx, gy;
};

struct Triangle {
    const ScreenVertex* v[3];
    double area;
    double x0, y0, ex1, ey1, ex2, ey2;

    Plane plane(double f0, double f1, double f2) const {
        return Plane{f0, (f1 - f0) * ey2 - (f2 - f0) * ey1, (f2 - f0) * ex1 - (f1 - f0) * ex2};
    }
    // The texel planes for a texture of this size.
    Plane plane_u(int width) const;
    Plane plane_v(int height) const;
    // Whether the texel planes call for the magnification or minification filter.
    bool linear(const Plane& pu, const Plane& pv, const StageSetup& setup) const {
        double rx = std::hypot(pu.gx, pv.gx) / area, ry = std::hypot(pu.gy, pv.gy) / area;
        return std::max(rx, ry) > 1.0 ? setup.min_linear : setup.mag_linear;
    }
};

// False when there is nothing to draw: a corner not finite, no area, or culled.
bool triangle_of(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                 std::uint32_t cull, Triangle& out);

}  // namespace fixed_function
}  // namespace cw
