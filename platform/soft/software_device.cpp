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

    bool is_keyed(std::uint32_t raw_texel) const { return keyed && (raw_texel & key_mask) == key; }

    // Linear filtering of the four texels around a sample point (t00 t01 on
    // the upper row, t10 t11 on the lower; weights of the right and lower
    // ones in 256ths). The colour key decides on `centre`, the texel point
    // sampling would take, and the caller has skipped a keyed one; keyed
    // neighbours are replaced by it so the key colour never bleeds into the
    // edges of what is drawn.
    std::uint32_t filter(std::uint32_t centre, std::uint32_t t00, std::uint32_t t01,
                         std::uint32_t t10, std::uint32_t t11, std::uint32_t wx,
                         std::uint32_t wy) const {
        if (is_keyed(t00)) t00 = centre;
        if (is_keyed(t01)) t01 = centre;
        if (is_keyed(t10)) t10 = centre;
        if (is_keyed(t11)) t11 = centre;
        std::uint32_t filtered = 0;
        for (int ch = 0; ch < 32; ch += 8) {
            const std::uint32_t top = ((t00 >> ch) & 0xFF) * (256 - wx) + ((t01 >> ch) & 0xFF) * wx;
            const std::uint32_t bottom =
                ((t10 >> ch) & 0xFF) * (256 - wx) + ((t11 >> ch) & 0xFF) * wx;
            filtered |= ((top * (256 - wy) + bottom * wy + 32768) >> 16) << ch;
        }
        return filtered;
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
    void
    fill(SoftwareDevice::TermEntry& e, std::uint32_t raw) const {
        std::uint32_t p = 0, q = kRgbMask;
        if (!key_test_ || !pipe_->is_keyed(raw))
            pipe_->span_terms(raw | pipe_->alpha_fill, diffuse_, p, q);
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

}  // namespace

// What one thread needs to draw rows of a quad: its spans, the stretches of
// them that change the destination, one texel row's sampled texels, and its
// own cache of span terms. Sized by the calling thread before a quad's rows
// are handed out, so no thread allocates while drawing.
struct SoftwareDevice::Scratch {
    struct Piece {
        int begin, end;
    };
    std::vector<std::uint32_t> span_p, span_q;
    std::vector<Piece> pieces;
    std::vector<std::uint32_t> raw;
    TermEntry term_cache[1 << TermLookup::kBits];
    std::uint32_t term_generation = 0;

    void reserve(std::size_t span, std::size_t blocks, std::size_t runs) {
        if (span_p.size() < span) {
            span_p.resize(span);
            span_q.resize(span);
        }
        if (pieces.size() < blocks) pieces.resize(blocks);
        if (raw.size() < runs) raw.resize(runs);
    }

    // A new generation empties the term cache.
    std::uint32_t next_generation() {
        if (++term_generation == 0) {
            std::fill(std::begin(term_cache), std::end(term_cache), TermEntry{});
            term_generation = 1;
        }
        return term_generation;
    }
};

// One operation of a scene, recorded by the calling thread and drawn at the
// scene's end, band by band: a fill of rows (a clear, the display's fill
// around the viewport) or a rectangle, with everything set up that does not
// depend on the rows. The entries are kept from scene to scene, so their
// vectors stop growing once the first frames have run.
struct SoftwareDevice::Op {
    enum class Kind { fill, untextured, point, linear } kind;
    int y0 = 0, y1 = 0;  // the rows it touches
    // A fill: `inside` within `inner`, and `rgb` around it when `around`.
    PixelRect inner{};
    std::uint32_t rgb = 0, inside = 0;
    bool around = false;
    // A rectangle.
    Pipeline pipe;
    std::shared_ptr<const SoftwareTexture> texture;  // alive until drawn
    int px0 = 0, n = 0;
    std::uint32_t diffuse = 0;
    bool add_only = false;
    const SpanKernels* kernel = nullptr;
    std::uint32_t flat_p = 0, flat_q = 0;  // the terms of an untextured rectangle
    std::vector<AxisTap> column_taps, row_taps;
    std::vector<Run> runs;
};

namespace {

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
        const __m128i unchanged =
            _mm_and_si128(_mm_cmpeq_epi32(any_p, _mm_setzero_si128()),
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

namespace {

void fill_around_rows(const Framebuffer& target, std::uint32_t rgb, const PixelRect& inner,
                      std::uint32_t inside, int row_begin, int row_end) {
    const auto [x0, y0, x1, y1] = inner;
    for (int y = row_begin; y < row_end; ++y) {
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

// A quad or a fill smaller than this is done by the calling thread alone.
constexpr long kBandedPixels = 64 * 1024;

// Rows per chunk handed out: a few chunks per thread, so one that meets a
// slower stretch (more layers, fewer keyed holes) does not hold up the rest,
// but not so many that rebuilding the spans at each chunk's start costs.
int rows_per_chunk(int rows, int threads) { return std::max(16, rows / (3 * threads) + 1); }

}  // namespace

void fill_around(const Framebuffer& target, std::uint32_t rgb, const Viewport& viewport,
                 std::uint32_t inside) {
    if (target.pixels == nullptr) return;
    fill_around_rows(target, rgb & kRgbMask, viewport_pixels(viewport, target.width, target.height),
                     inside & kRgbMask, 0, target.height);
}

void SoftwareDevice::fill_around(std::uint32_t rgb, std::uint32_t inside) {
    if (target_.pixels == nullptr) return;
    Op& op = new_op();
    op.kind = Op::Kind::fill;
    op.y0 = 0;
    op.y1 = target_.height;
    op.inner = viewport_pixels(viewport_, target_.width, target_.height);
    op.rgb = rgb & kRgbMask;
    op.inside = inside & kRgbMask;
    op.around = true;
    if (!deferring()) finish();
}

SoftwareDevice::Op& SoftwareDevice::new_op() {
    if (op_count_ == ops_.size()) ops_.push_back(std::make_unique<Op>());
    return *ops_[op_count_++];
}

void SoftwareDevice::finish() {
    if (op_count_ == 0) return;
    const int rows = target_.height;
    const long pixels = static_cast<long>(target_.width) * rows;
    if (pool_ && pixels >= kBandedPixels) {
        pool_->run(
            rows, rows_per_chunk(rows, pool_->threads()),
            [](void* context, int thread, int begin, int end) {
                const SoftwareDevice& d = *static_cast<const SoftwareDevice*>(context);
                d.draw_band(*d.scratch_[static_cast<std::size_t>(thread)], begin, end);
            },
            this);
    } else {
        draw_band(*scratch_[0], 0, rows);
    }
    for (std::size_t i = 0; i < op_count_; ++i) ops_[i]->texture.reset();
    op_count_ = 0;
}

void SoftwareDevice::draw_band(Scratch& scratch, int row_begin, int row_end) const {
    for (std::size_t i = 0; i < op_count_; ++i) {
        const Op& op = *ops_[i];
        const int first = std::max(op.y0, row_begin), last = std::min(op.y1, row_end);
        if (first >= last) continue;
        if (op.kind != Op::Kind::fill) {
            draw_rows(op, scratch, first, last);
        } else if (op.around) {
            fill_around_rows(target_, op.rgb, op.inner, op.inside, first, last);
        } else {
            for (int y = first; y < last; ++y) {
                std::uint32_t* row =
                    target_.pixels + static_cast<std::ptrdiff_t>(y) * target_.pitch;
                std::fill(row + op.inner.x0, row + op.inner.x1, op.inside);
            }
        }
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
    texture->texels = PixelMemory::uninitialised(static_cast<std::size_t>(width) *
                                                 static_cast<std::size_t>(height));
    if (texture->texels.empty()) return nullptr;
    texture->width = width;
    texture->height = height;
    texture->alpha = alpha;
    return texture;
}

// ---------------------------------------------------------------------------
SoftwareDevice::SoftwareDevice(const Framebuffer& target) { set_target(target); }

SoftwareDevice::~SoftwareDevice() = default;

void SoftwareDevice::set_target(const Framebuffer& target) {
    finish();
    target_ = target;
    viewport_ = Viewport{0,
                         0,
                         static_cast<std::uint32_t>(std::max(target.width, 0)),
                         static_cast<std::uint32_t>(std::max(target.height, 0)),
                         0.0f,
                         1.0f};
    start_threads(fixed_threads_ > 0 ? fixed_threads_ : band_threads(target.width, target.height));
}

void SoftwareDevice::set_threads(int count) {
    finish();
    fixed_threads_ = std::max(count, 0);
    start_threads(fixed_threads_ > 0 ? fixed_threads_
                                     : band_threads(target_.width, target_.height));
}

void SoftwareDevice::start_threads(int count) {
    count = std::max(count, 1);
    if (count == threads() && !scratch_.empty()) return;
    pool_.reset();
    if (count > 1) pool_ = std::make_unique<BandPool>(count);
    scratch_.resize(static_cast<std::size_t>(threads()));
    for (std::unique_ptr<Scratch>& s : scratch_)
        if (!s) s = std::make_unique<Scratch>();
}

bool SoftwareDevice::begin_scene() {
    if (in_scene_) return false;
    in_scene_ = true;
    return true;
}

bool SoftwareDevice::end_scene() {
    if (!in_scene_) return false;
    finish();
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
    const Clip c = clip_rect();
    if (c.x0 >= c.x1 || c.y0 >= c.y1) return;
    Op& op = new_op();
    op.kind = Op::Kind::fill;
    op.y0 = c.y0;
    op.y1 = c.y1;
    op.inner = c;
    op.inside = colour & kRgbMask;
    op.around = false;
    if (!deferring()) finish();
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
        finish();  // what came before lands first
        draw_triangle(pipe, clip, vertices[i], vertices[i + 1], vertices[i + 2]);
        draw_triangle(pipe, clip, vertices[i + 3], vertices[i + 4], vertices[i + 5]);
    }
    if (i + 3 <= count) finish();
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
    const std::uint32_t diffuse = v[0].diffuse;

    const SoftwareTexture* tex = pipe.texture;
    // A layer at the very start or end of its fade has a diffuse colour that
    // makes every texel's terms the same, and those change nothing: there is
    // nothing to draw, and no span to build.
    if (tex != nullptr && pipe.terms_ignore_texture(diffuse)) {
        std::uint32_t p, q;
        pipe.span_terms(pipe.alpha_fill, diffuse, p, q);
        if (p == 0 && q == kRgbMask) return true;
    }

    Op& op = new_op();
    op.kind = Op::Kind::untextured;
    op.y0 = py0;
    op.y1 = py1;
    op.pipe = pipe;
    op.texture = textures_[0];
    op.px0 = px0;
    op.n = n;
    op.diffuse = diffuse;
    op.add_only = pipe.dst == kOne;
    op.kernel = &span_kernels();
    op.runs.clear();
    if (tex == nullptr) {
        pipe.span_terms(0xFFFFFFFFu, diffuse, op.flat_p, op.flat_q);
    } else {
        const RectangleTexels map = rectangle_texels(v, rect, *tex, pipe);
        const bool linear = map.linear;
        auto fill_taps = [&](std::vector<AxisTap>& taps, const AxisMap& m, int first, int count,
                             int size, std::uint32_t mode) {
            if (taps.size() < static_cast<std::size_t>(count))
                taps.resize(static_cast<std::size_t>(count));
            fill_axis_taps(taps.data(), m, first, count, size, mode, linear);
        };
        fill_taps(op.column_taps, map.u, px0, n, tex->width, pipe.address_u);
        fill_taps(op.row_taps, map.v, py0, py1 - py0, tex->height, pipe.address_v);
        op.kind = linear ? Op::Kind::linear : Op::Kind::point;
        if (!linear) {
            for (int k = 0; k < n; ++k) {
                std::int32_t t = op.column_taps[static_cast<std::size_t>(k)].nearest;
                if (!op.runs.empty() && op.runs.back().texel == t)
                    ++op.runs.back().length;
                else
                    op.runs.push_back(Run{t, 1});
            }
        }
    }

    // fill_run may write up to kRunPad entries past the span's end.
    const auto blocks = static_cast<std::size_t>((n + kBlock - 1) / kBlock);
    for (std::unique_ptr<Scratch>& sc : scratch_)
        sc->reserve(static_cast<std::size_t>(n + kRunPad), blocks, op.runs.size());
    if (!deferring()) finish();
    return true;
}

void SoftwareDevice::draw_rows(const Op& quad, Scratch& scratch, int row_begin, int row_end) const {
    const Pipeline& pipe = quad.pipe;
    const int n = quad.n, px0 = quad.px0, py0 = quad.y0;
    std::uint32_t* P = scratch.span_p.data();
    std::uint32_t* Q = scratch.span_q.data();
    const SpanKernels& kernel = *quad.kernel;
    const bool add_only = quad.add_only;
    auto blend_rows = [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            std::uint32_t* dst =
                target_.pixels + static_cast<std::ptrdiff_t>(y) * target_.pitch + px0;
            if (add_only)
                kernel.add(dst, P, n);
            else
                kernel.general(dst, P, Q, n);
        }
    };

    if (quad.kind == Op::Kind::untextured) {
        std::fill(P, P + n, quad.flat_p);
        std::fill(Q, Q + n, quad.flat_q);
        blend_rows(row_begin, row_end);
        return;
    }

    const std::uint32_t generation = scratch.next_generation();
    const std::uint32_t* texels = quad.texture->texels.data();
    const int tw = quad.texture->width;
    const std::vector<AxisTap>& row_taps_ = quad.row_taps;
    const std::vector<AxisTap>& column_taps_ = quad.column_taps;
    const std::vector<Run>& runs_ = quad.runs;
    if (quad.kind == Op::Kind::point) {
        using Piece = Scratch::Piece;
        Piece* pieces_out = scratch.pieces.data();
        bool unchanged_seen = false;
        int y = row_begin;
        while (y < row_end) {
            // Every following row of the band that samples the same texel
            // row shares the spans.
            const std::int32_t j = row_taps_[static_cast<std::size_t>(y - py0)].nearest;
            int y_end = y + 1;
            while (y_end < row_end && row_taps_[static_cast<std::size_t>(y_end - py0)].nearest == j)
                ++y_end;
            build_point_span(texels + static_cast<std::ptrdiff_t>(j) * tw, runs_.data(),
                             runs_.data() + runs_.size(),
                             TermLookup(scratch.term_cache, generation, pipe, quad.diffuse, true,
                                        &unchanged_seen),
                             P, Q, scratch.raw.data());
            // Neighbouring blocks that change the destination, blended as one;
            // until a texel that changes nothing turns up, that is the span.
            int pieces = 0;
            if (!unchanged_seen) pieces_out[pieces++] = Piece{0, n};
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
                pieces_out[pieces++] = Piece{begin, at};
            }
            std::uint32_t* dst =
                target_.pixels + static_cast<std::ptrdiff_t>(y) * target_.pitch + px0;
            const SpanKernels::Rows blend = add_only ? kernel.add_rows : kernel.general_rows;
            for (int k = 0; k < pieces; ++k) {
                const Piece& piece = pieces_out[k];
                blend(dst + piece.begin, target_.pitch, y_end - y, P + piece.begin, Q + piece.begin,
                      piece.end - piece.begin);
            }
            y = y_end;
        }
        return;
    }

    const TermLookup filtered_terms(scratch.term_cache, generation, pipe, quad.diffuse, false);
    // Linear filtering (Pipeline::filter), the colour key decided on the
    // texel point sampling would take.
    for (int y = row_begin; y < row_end; ++y) {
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
            const std::uint32_t filtered =
                pipe.filter(centre, r0[col.first], r0[col.second], r1[col.first], r1[col.second],
                            static_cast<std::uint32_t>(col.weight), wy);
            const TermEntry& e = filtered_terms.get(filtered);
            P[k] = e.p;
            Q[k] = e.q;
        }
        blend_rows(y, y + 1);
    }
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
        return static_cast<int>(
            std::clamp(value, static_cast<double>(lo), static_cast<double>(hi)));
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
                    std::uint32_t wx =
                        static_cast<std::uint32_t>((su - std::floor(su)) * 256 + 0.5);
                    std::uint32_t wy =
                        static_cast<std::uint32_t>((sv - std::floor(sv)) * 256 + 0.5);
                    std::int32_t ia = address(i0, tw, pipe.address_u);
                    std::int32_t ib = address(i0 + 1, tw, pipe.address_u);
                    std::int32_t ja = address(j0, th, pipe.address_v);
                    std::int32_t jb = address(j0 + 1, th, pipe.address_v);
                    texel = pipe.filter(centre, fetch(ia, ja), fetch(ib, ja), fetch(ia, jb),
                                        fetch(ib, jb), wx, wy);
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
