#include "platform/soft/software_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "platform/soft/kernels.h"

#if defined(CW_HAVE_SSE2)
#include <emmintrin.h>
#endif

namespace cw {

using namespace fixed_function;

namespace {

// Vertex values are floats; all arithmetic on them is done in double.
inline double wide(float f) { return static_cast<double>(f); }
constexpr std::uint32_t kRgbMask = 0x00FFFFFFu;

inline std::uint32_t factor_value(Factor f, std::uint32_t s, std::uint32_t a, std::uint32_t d) {
    switch (f) {
        case kZero: return 0;
        case kOne: return 255;
        case kSrcColour: return s;
        case kInvSrcColour: return 255 - s;
        case kSrcAlpha: return a;
        case kInvSrcAlpha: return 255 - a;
        case kDstColour: return d;
        case kInvDstColour: return 255 - d;
    }
    return 0;
}

inline std::uint32_t operand(Operand o, std::uint32_t texture, std::uint32_t diffuse) {
    return o == kFromTexture ? texture : o == kFromDiffuse ? diffuse : 255u;
}

// Writes one run of equal span terms. Runs of a magnified quad are a few
// pixels long: the first four go out in one store each, which may write up
// to kRunPad entries beyond the run (the buffers have room; later runs
// overwrite them).
constexpr int kRunPad = 4;

inline void fill_run(std::uint32_t* p, std::uint32_t* q, std::uint32_t pv, std::uint32_t qv,
                     std::int32_t length) {
#if defined(CW_HAVE_SSE2)
    const __m128i vp = _mm_set1_epi32(static_cast<int>(pv));
    const __m128i vq = _mm_set1_epi32(static_cast<int>(qv));
    std::int32_t i = 0;
    do {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), vp);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q + i), vq);
        i += 4;
    } while (i < length);
#else
    for (std::int32_t i = 0; i < length; ++i) {
        p[i] = pv;
        q[i] = qv;
    }
#endif
}

}  // namespace

// ---------------------------------------------------------------------------
struct SoftwareDevice::Pipeline : StageSetup {
    const SoftwareTexture* texture = nullptr;
    std::uint32_t alpha_fill = 0;  // ORed into texels of surfaces without alpha

    // Stage 0 for one texel (ARGB) and the diffuse colour (ARGB): the source
    // colour's channels and its alpha.
    void stage(std::uint32_t texel, std::uint32_t diffuse, std::uint32_t (&s)[3],
               std::uint32_t& a) const {
        for (int c = 0; c < 3; ++c) {
            std::uint32_t t = (texel >> (8 * c)) & 0xFF, d = (diffuse >> (8 * c)) & 0xFF;
            s[c] = mul255(operand(colour_a, t, d), operand(colour_b, t, d));
        }
        std::uint32_t ta = texel >> 24, da = diffuse >> 24;
        a = mul255(operand(alpha_a, ta, da), operand(alpha_b, ta, da));
    }

    // The span terms of one source pixel (destination-independent factors).
    void span_terms(std::uint32_t texel, std::uint32_t diffuse, std::uint32_t& p,
                    std::uint32_t& q) const {
        std::uint32_t s[3], a;
        stage(texel, diffuse, s, a);
        p = 0;
        q = 0;
        for (int c = 0; c < 3; ++c) {
            p |= mul255(s[c], factor_value(src, s[c], a, 0)) << (8 * c);
            q |= factor_value(dst, s[c], a, 0) << (8 * c);
        }
    }

    std::uint32_t blend(std::uint32_t d, const std::uint32_t (&s)[3], std::uint32_t a) const {
        std::uint32_t out = 0;
        for (int c = 0; c < 3; ++c) {
            std::uint32_t dc = (d >> (8 * c)) & 0xFF;
            std::uint32_t v = mul255(s[c], factor_value(src, s[c], a, dc)) +
                              mul255(dc, factor_value(dst, s[c], a, dc));
            out |= std::min(v, 255u) << (8 * c);
        }
        return out;
    }

    // Whether stage 0's colour and alpha come out the same for every texel
    // with this diffuse colour: no texture operand, or one multiplied by a
    // diffuse operand that is 0.
    bool terms_ignore_texture(std::uint32_t diffuse) const {
        auto fixed = [](Operand first, Operand second, bool diffuse_zero) {
            if (first != kFromTexture && second != kFromTexture) return true;
            return diffuse_zero && (first == kFromDiffuse || second == kFromDiffuse);
        };
        return fixed(colour_a, colour_b, (diffuse & kRgbMask) == 0) &&
               fixed(alpha_a, alpha_b, (diffuse >> 24) == 0);
    }

    bool is_keyed(std::uint32_t raw_texel) const {
        return keyed && (raw_texel & key_mask) == key;
    }
};

namespace {

// The span terms of texel values within one quad. A texel's terms depend
// only on its value there, and the art has at most 16 colours, so a small
// cache spares nearly every stage and blend computation.
class TermLookup {
public:
    static constexpr int kBits = 8;

    // `unchanged_seen` is set once any texel value's terms leave the
    // destination exactly as it was (P = 0, Q = one).
    TermLookup(SoftwareDevice::TermEntry* entries, std::uint32_t generation,
               const SoftwareDevice::Pipeline& pipe, std::uint32_t diffuse, bool key_test,
               bool* unchanged_seen = nullptr)
        : entries_(entries),
          generation_(generation),
          pipe_(&pipe),
          diffuse_(diffuse),
          key_test_(key_test),
          unchanged_seen_(unchanged_seen) {}

    // The cache entry holding the terms of this texel value.
    const SoftwareDevice::TermEntry& get(std::uint32_t raw) const {
        SoftwareDevice::TermEntry& e = entries_[(raw * 2654435761u) >> (32 - kBits)];
        if (e.generation == generation_ && e.texel == raw) return e;
        fill(e, raw);
        return e;
    }

private:
#if defined(__GNUC__)
    __attribute__((noinline))
#endif
    void fill(SoftwareDevice::TermEntry& e, std::uint32_t raw) const {
        std::uint32_t p = 0, q = kRgbMask;
        if (!key_test_ || !pipe_->is_keyed(raw)) pipe_->span_terms(raw | pipe_->alpha_fill, diffuse_, p, q);
        e = SoftwareDevice::TermEntry{generation_, raw, p, q};
        if (unchanged_seen_ != nullptr && p == 0 && q == kRgbMask) *unchanged_seen_ = true;
    }

    SoftwareDevice::TermEntry* entries_;
    std::uint32_t generation_;
    const SoftwareDevice::Pipeline* pipe_;
    std::uint32_t diffuse_;
    bool key_test_;
    bool* unchanged_seen_;
};

// The span terms of one texel row of a point-sampled quad, run by run. Every
// run looks its texel up: dithered art changes colour from texel to texel,
// and a test for "same as the last one" would mispredict half the time.
template <typename RunT>
void build_point_span(const std::uint32_t* src, const RunT* run, const RunT* end,
                      const TermLookup lookup, std::uint32_t* p, std::uint32_t* q,
                      std::uint32_t* raw) {
    // The row's texels first, with nothing waiting on them, so their cache
    // misses overlap; then the lookups, from the first-level cache.
    const std::size_t count = static_cast<std::size_t>(end - run);
    for (std::size_t i = 0; i < count; ++i) raw[i] = src[run[i].texel];
    for (std::size_t i = 0; i < count; ++i) {
        const SoftwareDevice::TermEntry& e = lookup.get(raw[i]);
        fill_run(p, q, e.p, e.q, run[i].length);
        p += run[i].length;
        q += run[i].length;
    }
}

// Spans are blended in blocks of this many pixels; a block whose every pixel
// would come out exactly as it was (a keyed texel, a transparent texel of
// the atlas, a black texel added) is not touched at all, so the holes in the
// art and the empty parts of the logo cost no framebuffer traffic.
constexpr int kBlock = 16;

// Whether any of the pixels from p, q on changes the destination: a source
// term other than 0 or a destination factor other than one.
inline bool block_changes(const std::uint32_t* p, const std::uint32_t* q, int count) {
#if defined(CW_HAVE_SSE2)
    if (count == kBlock) {
        const __m128i* vp = reinterpret_cast<const __m128i*>(p);
        const __m128i* vq = reinterpret_cast<const __m128i*>(q);
        const __m128i any_p =
            _mm_or_si128(_mm_or_si128(_mm_loadu_si128(vp), _mm_loadu_si128(vp + 1)),
                         _mm_or_si128(_mm_loadu_si128(vp + 2), _mm_loadu_si128(vp + 3)));
        const __m128i all_q =
            _mm_and_si128(_mm_and_si128(_mm_loadu_si128(vq), _mm_loadu_si128(vq + 1)),
                          _mm_and_si128(_mm_loadu_si128(vq + 2), _mm_loadu_si128(vq + 3)));
        const __m128i unchanged = _mm_and_si128(
            _mm_cmpeq_epi32(any_p, _mm_setzero_si128()),
            _mm_cmpeq_epi32(all_q, _mm_set1_epi32(static_cast<int>(kRgbMask))));
        return _mm_movemask_epi8(unchanged) != 0xFFFF;
    }
#endif
    for (int i = 0; i < count; ++i)
        if (p[i] != 0 || q[i] != kRgbMask) return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------
void fill_framebuffer(const Framebuffer& target, std::uint32_t rgb) {
    if (target.pixels == nullptr) return;
    for (int y = 0; y < target.height; ++y) {
        std::uint32_t* row = target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch;
        std::fill(row, row + target.width, rgb & kRgbMask);
    }
}

void fill_around(const Framebuffer& target, std::uint32_t rgb, const Viewport& viewport,
                 std::uint32_t inside) {
    if (target.pixels == nullptr) return;
    const auto [x0, y0, x1, y1] = viewport_pixels(viewport, target.width, target.height);
    rgb &= kRgbMask;
    inside &= kRgbMask;
    for (int y = 0; y < target.height; ++y) {
        std::uint32_t* row = target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch;
        if (y < y0 || y >= y1 || x0 >= x1) {
            std::fill(row, row + target.width, rgb);
            continue;
        }
        std::fill(row, row + x0, rgb);
        std::fill(row + x0, row + x1, inside);
        std::fill(row + x1, row + target.width, rgb);
    }
}

PixelFormat SoftwareTexture::format() const {
    return PixelFormat{32, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, alpha ? 0xFF000000u : 0u};
}

std::shared_ptr<SoftwareTexture> SoftwareTexture::create(int width, int height, bool alpha) {
    // The largest surface the device accepts; far beyond the 1024 texels the
    // program uses, and small enough that the size cannot overflow.
    constexpr int kMaxSide = 16384;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return nullptr;
    auto texture = std::shared_ptr<SoftwareTexture>(new (std::nothrow) SoftwareTexture);
    if (!texture) return nullptr;
    texture->texels =
        PixelMemory::uninitialised(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    if (texture->texels.empty()) return nullptr;
    texture->width = width;
    texture->height = height;
    texture->alpha = alpha;
    return texture;
}

// ---------------------------------------------------------------------------
SoftwareDevice::SoftwareDevice(const Framebuffer& target) { set_target(target); }

void SoftwareDevice::set_target(const Framebuffer& target) {
    target_ = target;
    viewport_ = Viewport{0, 0, static_cast<std::uint32_t>(std::max(target.width, 0)),
                         static_cast<std::uint32_t>(std::max(target.height, 0)), 0.0f, 1.0f};
}

bool SoftwareDevice::begin_scene() {
    if (in_scene_) return false;
    in_scene_ = true;
    return true;
}

bool SoftwareDevice::end_scene() {
    if (!in_scene_) return false;
    in_scene_ = false;
    return true;
}

void SoftwareDevice::set_render_state(std::uint32_t state, std::uint32_t value) {
    states_.set_render_state(state, value);
}

std::uint32_t SoftwareDevice::render_state(std::uint32_t state) const {
    return states_.render_state(state);
}

void SoftwareDevice::set_texture_stage_state(std::uint32_t stage, std::uint32_t state,
                                             std::uint32_t value) {
    states_.set_stage_state(stage, state, value);
}

std::uint32_t SoftwareDevice::texture_stage_state(std::uint32_t stage, std::uint32_t state) const {
    return states_.stage_state(stage, state);
}

void SoftwareDevice::set_viewport(const Viewport& viewport) { viewport_ = viewport; }

SoftwareDevice::Clip SoftwareDevice::clip_rect() const {
    return viewport_pixels(viewport_, target_.width, target_.height);
}

void SoftwareDevice::clear(std::uint32_t flags, std::uint32_t colour) {
    if ((flags & D3DCLEAR_TARGET) == 0 || target_.pixels == nullptr) return;
    Clip c = clip_rect();
    for (int y = c.y0; y < c.y1; ++y) {
        std::uint32_t* row = target_.pixels + static_cast<std::ptrdiff_t>(y) * target_.pitch;
        std::fill(row + c.x0, row + c.x1, colour & kRgbMask);
    }
}

void SoftwareDevice::set_texture(std::uint32_t stage,
                                 std::shared_ptr<const SoftwareTexture> texture) {
    if (stage < kMaxStages) textures_[stage] = std::move(texture);
}

const SoftwareTexture* SoftwareDevice::texture(std::uint32_t stage) const {
    return stage < kMaxStages ? textures_[stage].get() : nullptr;
}

// ---------------------------------------------------------------------------
void SoftwareDevice::resolve(Pipeline& pipe) const {
    const SoftwareTexture* tex = textures_[0].get();
    resolve_stage(states_, tex, pipe);
    pipe.texture = tex;
    // An absent texture reads as opaque white.
    pipe.alpha_fill = tex == nullptr || !tex->alpha ? 0xFF000000u : 0u;
}

bool SoftwareDevice::draw_primitive(std::uint32_t primitive, std::uint32_t fvf,
                                    const ScreenVertex* vertices, std::uint32_t count) {
    if (!in_scene_ || primitive != D3DPT_TRIANGLELIST || fvf != kScreenVertexFvf ||
        vertices == nullptr || target_.pixels == nullptr) {
        ++stats_.refused;
        return false;
    }
    Pipeline pipe;
    resolve(pipe);
    Clip clip = clip_rect();
    if (clip.x0 >= clip.x1 || clip.y0 >= clip.y1) return true;

    std::uint32_t i = 0;
    for (; i + 6 <= count; i += 6) {
        if (draw_as_rectangle(pipe, clip, vertices + i)) continue;
        draw_triangle(pipe, clip, vertices[i], vertices[i + 1], vertices[i + 2]);
        draw_triangle(pipe, clip, vertices[i + 3], vertices[i + 4], vertices[i + 5]);
    }
    for (; i + 3 <= count; i += 3)
        draw_triangle(pipe, clip, vertices[i], vertices[i + 1], vertices[i + 2]);
    return true;
}

bool SoftwareDevice::draw_as_rectangle(const Pipeline& pipe, const Clip& clip,
                                       const ScreenVertex* v) {
    QuadRect rect;
    switch (rectangle_of(v, pipe, clip, rect)) {
        case QuadShape::other: return false;
        case QuadShape::invisible: return true;
        case QuadShape::rectangle: break;
    }
    ++stats_.rectangles;
    const auto [px0, py0, px1, py1] = rect.pixels;
    if (px0 >= px1 || py0 >= py1) return true;
    const int n = px1 - px0;

    // fill_run may write up to kRunPad entries past the span's end.
    if (span_p_.size() < static_cast<std::size_t>(n + kRunPad)) {
        span_p_.resize(static_cast<std::size_t>(n + kRunPad));
        span_q_.resize(static_cast<std::size_t>(n + kRunPad));
    }
    std::uint32_t* P = span_p_.data();
    std::uint32_t* Q = span_q_.data();
    const std::uint32_t diffuse = v[0].diffuse;
    const bool add_only = pipe.dst == kOne;
    const SpanKernels& kernel = span_kernels();
    // A plain copy: compilers before C++20's rules (clang before 16, which
    // the web build uses) cannot capture a structured binding.
    const int first_column = px0;
    auto blend_rows = [&](int row_begin, int row_end) {
        for (int y = row_begin; y < row_end; ++y) {
            std::uint32_t* dst =
                target_.pixels + static_cast<std::ptrdiff_t>(y) * target_.pitch + first_column;
            if (add_only)
                kernel.add(dst, P, n);
            else
                kernel.general(dst, P, Q, n);
        }
    };

    const SoftwareTexture* tex = pipe.texture;
    if (tex == nullptr) {
        std::uint32_t p, q;
        pipe.span_terms(0xFFFFFFFFu, diffuse, p, q);
        std::fill(P, P + n, p);
        std::fill(Q, Q + n, q);
        blend_rows(py0, py1);
        return true;
    }

    // A layer at the very start or end of its fade has a diffuse colour that
    // makes every texel's terms the same, and those change nothing: there is
    // nothing to draw, and no span to build.
    if (pipe.terms_ignore_texture(diffuse)) {
        std::uint32_t p, q;
        pipe.span_terms(pipe.alpha_fill, diffuse, p, q);
        if (p == 0 && q == kRgbMask) return true;
    }

    // A new generation empties the term cache for this quad.
    if (++term_generation_ == 0) {
        std::fill(std::begin(term_cache_), std::end(term_cache_), TermEntry{});
        term_generation_ = 1;
    }
    static_assert(TermLookup::kBits == kTermCacheBits);

    const int tw = tex->width, th = tex->height;
    const RectangleTexels map = rectangle_texels(v, rect, *tex, pipe);
    const bool linear = map.linear;
    auto fill_taps = [&](std::vector<AxisTap>& taps, const AxisMap& m, int first, int count,
                         int size, std::uint32_t mode) {
        if (taps.size() < static_cast<std::size_t>(count))
            taps.resize(static_cast<std::size_t>(count));
        fill_axis_taps(taps.data(), m, first, count, size, mode, linear);
    };
    fill_taps(column_taps_, map.u, px0, n, tw, pipe.address_u);
    fill_taps(row_taps_, map.v, py0, py1 - py0, th, pipe.address_v);
    const std::uint32_t* texels = tex->texels.data();

    if (!linear) {
        const int blocks = (n + kBlock - 1) / kBlock;
        if (pieces_.size() < static_cast<std::size_t>(blocks))
            pieces_.resize(static_cast<std::size_t>(blocks));
        runs_.clear();
        for (int k = 0; k < n; ++k) {
            std::int32_t t = column_taps_[static_cast<std::size_t>(k)].nearest;
            if (!runs_.empty() && runs_.back().texel == t)
                ++runs_.back().length;
            else
                runs_.push_back(Run{t, 1});
        }
        if (raw_.size() < runs_.size()) raw_.resize(runs_.size());
        bool unchanged_seen = false;
        int y = py0;
        while (y < py1) {
            // Every following row that samples the same texel row shares the spans.
            const std::int32_t j = row_taps_[static_cast<std::size_t>(y - py0)].nearest;
            int y_end = y + 1;
            while (y_end < py1 && row_taps_[static_cast<std::size_t>(y_end - py0)].nearest == j)
                ++y_end;
            build_point_span(texels + static_cast<std::ptrdiff_t>(j) * tw, runs_.data(),
                             runs_.data() + runs_.size(),
                             TermLookup(term_cache_, term_generation_, pipe, diffuse, true,
                                        &unchanged_seen),
                             P, Q, raw_.data());
            // Neighbouring blocks that change the destination, blended as one;
            // until a texel that changes nothing turns up, that is the span.
            int pieces = 0;
            if (!unchanged_seen) pieces_[static_cast<std::size_t>(pieces++)] = Piece{0, n};
            for (int at = 0; unchanged_seen && at < n;) {
                int count = std::min(kBlock, n - at);
                if (!block_changes(P + at, Q + at, count)) {
                    at += count;
                    continue;
                }
                const int begin = at;
                do {
                    at += count;
                    count = std::min(kBlock, n - at);
                } while (at < n && block_changes(P + at, Q + at, count));
                pieces_[static_cast<std::size_t>(pieces++)] = Piece{begin, at};
            }
            std::uint32_t* dst =
                target_.pixels + static_cast<std::ptrdiff_t>(y) * target_.pitch + px0;
            const SpanKernels::Rows blend = add_only ? kernel.add_rows : kernel.general_rows;
            for (int k = 0; k < pieces; ++k) {
                const Piece& piece = pieces_[static_cast<std::size_t>(k)];
                blend(dst + piece.begin, target_.pitch, y_end - y, P + piece.begin,
                      Q + piece.begin, piece.end - piece.begin);
            }
            y = y_end;
        }
        return true;
    }

    const TermLookup filtered_terms(term_cache_, term_generation_, pipe, diffuse, false);
    // Linear filtering. The colour key decides on the texel that point
    // sampling would take; keyed neighbours are replaced by that texel so the
    // key colour never bleeds into the edges of what is drawn.
    for (int y = py0; y < py1; ++y) {
        const AxisTap& row = row_taps_[static_cast<std::size_t>(y - py0)];
        const std::uint32_t* r0 = texels + static_cast<std::ptrdiff_t>(row.first) * tw;
        const std::uint32_t* r1 = texels + static_cast<std::ptrdiff_t>(row.second) * tw;
        const std::uint32_t* rn = texels + static_cast<std::ptrdiff_t>(row.nearest) * tw;
        const std::uint32_t wy = static_cast<std::uint32_t>(row.weight);
        for (int k = 0; k < n; ++k) {
            const AxisTap& col = column_taps_[static_cast<std::size_t>(k)];
            std::uint32_t centre = rn[col.nearest];
            if (pipe.is_keyed(centre)) {
                P[k] = 0;
                Q[k] = kRgbMask;
                continue;
            }
            std::uint32_t t00 = r0[col.first], t01 = r0[col.second];
            std::uint32_t t10 = r1[col.first], t11 = r1[col.second];
            if (pipe.is_keyed(t00)) t00 = centre;
            if (pipe.is_keyed(t01)) t01 = centre;
            if (pipe.is_keyed(t10)) t10 = centre;
            if (pipe.is_keyed(t11)) t11 = centre;
            const std::uint32_t wx = static_cast<std::uint32_t>(col.weight);
            std::uint32_t filtered = 0;
            for (int ch = 0; ch < 32; ch += 8) {
                std::uint32_t top = ((t00 >> ch) & 0xFF) * (256 - wx) + ((t01 >> ch) & 0xFF) * wx;
                std::uint32_t bottom =
                    ((t10 >> ch) & 0xFF) * (256 - wx) + ((t11 >> ch) & 0xFF) * wx;
                filtered |= ((top * (256 - wy) + bottom * wy + 32768) >> 16) << ch;
            }
            const TermEntry& e = filtered_terms.get(filtered);
            P[k] = e.p;
            Q[k] = e.q;
        }
        blend_rows(y, y + 1);
    }
    return true;
}

// ---------------------------------------------------------------------------
// The general path: any triangle, Gouraud-shaded, by edge functions with the
// top-left rule. The renderer never needs it for its own quads; it keeps the
// device correct for anything else it is handed.
void SoftwareDevice::draw_triangle(const Pipeline& pipe, const Clip& clip, const ScreenVertex& va,
                                   const ScreenVertex& vb, const ScreenVertex& vc) {
    Triangle tri;
    if (!triangle_of(va, vb, vc, pipe.cull, tri)) return;
    const ScreenVertex* const* v = tri.v;
    const double area = tri.area;
    ++stats_.triangles;

    struct Edge {
        double ax, ay, dx, dy;
        bool top_left;
        bool inside(double px, double py) const {
            double e = dx * (py - ay) - dy * (px - ax);
            return e > 0 || (e == 0 && top_left);
        }
    };
    Edge edges[3];
    for (int i = 0; i < 3; ++i) {
        const ScreenVertex& p = *v[i];
        const ScreenVertex& q = *v[(i + 1) % 3];
        Edge& e = edges[i];
        e.ax = wide(p.x);
        e.ay = wide(p.y);
        e.dx = wide(q.x) - wide(p.x);
        e.dy = wide(q.y) - wide(p.y);
        // Inside is on the positive side: a top edge runs rightwards with the
        // inside below it, a left edge runs upwards.
        e.top_left = (e.dy == 0 && e.dx > 0) || e.dy < 0;
    }

    double min_y = wide(std::min({v[0]->y, v[1]->y, v[2]->y}));
    double max_y = wide(std::max({v[0]->y, v[1]->y, v[2]->y}));
    double min_x = wide(std::min({v[0]->x, v[1]->x, v[2]->x}));
    double max_x = wide(std::max({v[0]->x, v[1]->x, v[2]->x}));
    auto bound = [](double value, int lo, int hi) {
        return static_cast<int>(std::clamp(value, static_cast<double>(lo), static_cast<double>(hi)));
    };
    const int y_begin = bound(std::ceil(min_y), clip.y0, clip.y1);
    const int y_end = bound(std::floor(max_y) + 1, clip.y0, clip.y1);
    const int x_lo = bound(std::floor(min_x), clip.x0, clip.x1);
    const int x_hi = bound(std::floor(max_x) + 1, clip.x0, clip.x1);

    // Attribute planes, evaluated at each pixel's integer coordinates.
    const double x0 = tri.x0, y0 = tri.y0;
    auto eval = [&](const Plane& pl, int x, int y) {
        return pl.f0 + (pl.gx * (x - x0) + pl.gy * (y - y0)) / area;
    };

    const SoftwareTexture* tex = pipe.texture;
    const int tw = tex ? tex->width : 1, th = tex ? tex->height : 1;
    const Plane pu = tri.plane_u(tw), pv = tri.plane_v(th);
    const bool linear = tex != nullptr && tri.linear(pu, pv, pipe);
    const bool flat = v[0]->diffuse == v[1]->diffuse && v[0]->diffuse == v[2]->diffuse;
    Plane pc[4];
    for (int ch = 0; ch < 4; ++ch)
        pc[ch] = tri.plane((v[0]->diffuse >> (8 * ch)) & 0xFF, (v[1]->diffuse >> (8 * ch)) & 0xFF,
                           (v[2]->diffuse >> (8 * ch)) & 0xFF);

    auto fetch = [&](std::int32_t i, std::int32_t j) {
        return tex->texels[static_cast<std::size_t>(j) * static_cast<std::size_t>(tw) +
                           static_cast<std::size_t>(i)];
    };

    for (int y = y_begin; y < y_end; ++y) {
        // The row's span, found from each edge's crossing and then settled
        // with the exact edge test on the pixels either side of it.
        int lo = x_lo, hi = x_hi;  // half-open
        for (const Edge& e : edges) {
            if (e.dy == 0) {
                if (!e.inside(e.ax, y)) lo = hi;
                continue;
            }
            double cross = e.ax + e.dx * (y - e.ay) / e.dy;
            int guess = bound(std::ceil(cross), x_lo - 1, x_hi + 1);
            if (e.dy < 0) {  // inside to the right of the crossing
                while (guess > x_lo && e.inside(guess - 1, y)) --guess;
                while (guess < x_hi && !e.inside(guess, y)) ++guess;
                lo = std::max(lo, guess);
            } else {  // inside to the left
                while (guess > x_lo && !e.inside(guess - 1, y)) --guess;
                while (guess < x_hi && e.inside(guess, y)) ++guess;
                hi = std::min(hi, guess);
            }
        }
        std::uint32_t* row = target_.pixels + static_cast<std::ptrdiff_t>(y) * target_.pitch;
        for (int x = lo; x < hi; ++x) {
            std::uint32_t diffuse = v[0]->diffuse;
            if (!flat) {
                diffuse = 0;
                for (int ch = 0; ch < 4; ++ch) {
                    double value = std::clamp(std::nearbyint(eval(pc[ch], x, y)), 0.0, 255.0);
                    diffuse |= static_cast<std::uint32_t>(value) << (8 * ch);
                }
            }
            std::uint32_t texel = 0xFFFFFFFFu;
            if (tex != nullptr) {
                double tu = eval(pu, x, y), tv = eval(pv, x, y);
                std::int32_t ni = address(clamp_index(tu), tw, pipe.address_u);
                std::int32_t nj = address(clamp_index(tv), th, pipe.address_v);
                std::uint32_t centre = fetch(ni, nj);
                if (pipe.is_keyed(centre)) continue;
                texel = centre;
                if (linear) {
                    double su = tu - 0.5, sv = tv - 0.5;
                    std::int32_t i0 = clamp_index(su), j0 = clamp_index(sv);
                    std::uint32_t wx = static_cast<std::uint32_t>((su - std::floor(su)) * 256 + 0.5);
                    std::uint32_t wy = static_cast<std::uint32_t>((sv - std::floor(sv)) * 256 + 0.5);
                    std::int32_t ia = address(i0, tw, pipe.address_u);
                    std::int32_t ib = address(i0 + 1, tw, pipe.address_u);
                    std::int32_t ja = address(j0, th, pipe.address_v);
                    std::int32_t jb = address(j0 + 1, th, pipe.address_v);
                    std::uint32_t t[4] = {fetch(ia, ja), fetch(ib, ja), fetch(ia, jb), fetch(ib, jb)};
                    for (std::uint32_t& tap : t)
                        if (pipe.is_keyed(tap)) tap = centre;
                    texel = 0;
                    for (int ch = 0; ch < 32; ch += 8) {
                        std::uint32_t top = ((t[0] >> ch) & 0xFF) * (256 - wx) + ((t[1] >> ch) & 0xFF) * wx;
                        std::uint32_t bottom =
                            ((t[2] >> ch) & 0xFF) * (256 - wx) + ((t[3] >> ch) & 0xFF) * wx;
                        texel |= ((top * (256 - wy) + bottom * wy + 32768) >> 16) << ch;
                    }
                }
                texel |= pipe.alpha_fill;
            }
            std::uint32_t s[3], alpha;
            pipe.stage(texel, diffuse, s, alpha);
            row[x] = pipe.blend(row[x], s, alpha);
        }
    }
}

}  // namespace cw
