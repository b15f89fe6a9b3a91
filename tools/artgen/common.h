// Shared building blocks of the art generator: the indexed image, integer
// maths, noise, ordered dithering, cell fields and strokes.
//
// Everything here is integer arithmetic on purpose: the committed PNG files
// must come out byte for byte the same on every machine and compiler, and a
// libm sin() or an FMA contraction would be enough to move one pixel.
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace artgen {

using u8 = std::uint8_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using i64 = std::int64_t;

constexpr int kSize = 1024;  // art images are kSize x kSize
constexpr int kMask = kSize - 1;
constexpr int kQ = 256;  // sub-pixel unit: positions in "Q8" are pixels * 256

struct Rgb {
    u8 r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

constexpr Rgb rgb(u32 v) {
    return Rgb{static_cast<u8>(v >> 16), static_cast<u8>(v >> 8), static_cast<u8>(v)};
}
constexpr u32 kMagentaHex = 0xFF00FF;
constexpr Rgb kMagenta = rgb(kMagentaHex);

// A 1024 x 1024 indexed image on a torus: at() wraps, so shapes drawn across
// an edge come back on the other side and every image tiles seamlessly.
struct Image {
    std::vector<Rgb> pal;
    std::vector<u8> px;

    Image() : px(static_cast<std::size_t>(kSize) * kSize, 0) {}
    static std::size_t index(int x, int y) {
        return static_cast<std::size_t>(((y & kMask) << 10) | (x & kMask));
    }
    u8& at(int x, int y) { return px[index(x, y)]; }
    u8 get(int x, int y) const { return px[index(x, y)]; }
    void set_palette(std::initializer_list<u32> colours) {
        pal.clear();
        for (u32 c : colours) pal.push_back(rgb(c));
    }
    void fill(int c) { std::fill(px.begin(), px.end(), static_cast<u8>(c)); }
    template <class F>
    void each(F&& f) {
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) px[index(x, y)] = static_cast<u8>(f(x, y));
    }
};

// ---- integer maths ---------------------------------------------------------

// Angles are in 1/4096 of a turn; sines come back in Q14 (16384 = 1.0).
constexpr int kTurn = 4096;
constexpr int kOne14 = 16384;
int isin(int a);
inline int icos(int a) { return isin(a + kTurn / 4); }
// Angle of the vector (x, y), 0..4095, measured from +x towards +y.
int iatan2(int y, int x);
u32 isqrt(u64 v);
inline int ilen(i64 dx, i64 dy) {
    return static_cast<int>(isqrt(static_cast<u64>(dx * dx + dy * dy)));
}

inline int iabs(int v) { return v < 0 ? -v : v; }
inline int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
inline int pmod(int a, int b) {
    const int m = a % b;
    return m < 0 ? m + b : m;
}
// Shortest signed offset on the torus, -512..511.
inline int wrapd(int d) { return ((d + kSize / 2) & kMask) - kSize / 2; }
// The same in Q8.
inline int wrapq(int d) {
    constexpr int full = kSize * kQ;
    return pmod(d + full / 2, full) - full / 2;
}
inline int clamp16(i64 v) { return static_cast<int>(std::clamp<i64>(v, 0, 65535)); }
// Linear map of v from [a, b] to [0, 65535], clamped.
inline int ramp16(i64 v, i64 a, i64 b) {
    return b == a ? (v >= b ? 65535 : 0) : clamp16((v - a) * 65535 / (b - a));
}
// Smooth 3t^2 - 2t^3 on Q16.
inline int smooth16(int t) {
    const i64 u = std::clamp(t, 0, 65535);
    return static_cast<int>((u * u >> 16) * (3 * 65536 - 2 * u) >> 16);
}

u32 hash(u32 a, u32 b = 0, u32 c = 0, u32 d = 0);

// splitmix64: small, well mixed and the same everywhere.
struct Rng {
    u64 s;
    // The seed is mixed first: neighbouring seeds must not give streams that
    // are the same one shifted by a step.
    explicit Rng(u64 seed) : s(mix(seed + 0x632BE59BD9B4E019ull)) {}
    static u64 mix(u64 z) {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    u32 next() { return static_cast<u32>(mix(s += 0x9E3779B97F4A7C15ull) >> 16); }
    // 0..n-1
    int below(int n) { return n <= 1 ? 0 : static_cast<int>(next() % static_cast<u32>(n)); }
    // lo..hi inclusive
    int range(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool chance(int permille) { return below(1000) < permille; }
};

// ---- texture ----------------------------------------------------------------

int bayer8(int x, int y);  // 0..63
int bayer4(int x, int y);  // 0..15
// Ordered dither of v (0..65535) onto n levels 0..n-1.
inline int dither(int v, int n, int x, int y) {
    const i64 s = static_cast<i64>(std::clamp(v, 0, 65535)) * (n - 1);
    const int base = static_cast<int>(s >> 16);
    const int frac = static_cast<int>((s & 0xFFFF) >> 10);  // 0..63
    return std::min(n - 1, base + (frac > bayer8(x, y) ? 1 : 0));
}
// The same with a 4x4 matrix on doubled pixels: a chunkier, more visible grain.
inline int dither_coarse(int v, int n, int x, int y) {
    const i64 s = static_cast<i64>(std::clamp(v, 0, 65535)) * (n - 1);
    const int base = static_cast<int>(s >> 16);
    const int frac = static_cast<int>((s & 0xFFFF) >> 12);  // 0..15
    return std::min(n - 1, base + (frac > bayer4(x >> 1, y >> 1) ? 1 : 0));
}

// Value noise on a lattice of `cell` pixels; cell must divide 1024 so the
// field tiles. Coordinates in Q8, result 0..65535.
int noise(int xq, int yq, int cell, u32 seed);
// Sum of octaves starting at `cell`, halving each time; 0..65535.
int fbm(int xq, int yq, int cell, int octaves, u32 seed);
inline int noise_px(int x, int y, int cell, u32 seed) {
    return noise(x * kQ + kQ / 2, y * kQ + kQ / 2, cell, seed);
}
inline int fbm_px(int x, int y, int cell, int octaves, u32 seed) {
    return fbm(x * kQ + kQ / 2, y * kQ + kQ / 2, cell, octaves, seed);
}

// Value below which `permille` of the field lies (fields 0..65535).
int percentile(const std::vector<int>& field, int permille);

// ---- light ---------------------------------------------------------------------

// Brightness 0..65535 of a surface with normal (nx, ny, nz) in Q14 under the
// one studio light all pictures share: up and to the left, in front.
int lit(int nx, int ny, int nz);
// A cylinder seen across: s is the signed offset from its axis, r its radius
// (same units), (ax, ay) the unit direction of +s in the picture, Q14.
int tube(int s, int r, int ax, int ay);
// A dome over a disc: offset (dx, dy) from its centre, radius r.
int dome(int dx, int dy, int r);
// Index of shade v (0..65535) in a ramp of n palette entries from `first`.
inline int ramp(int first, int n, int v, int x, int y) { return first + dither(v, n, x, y); }

// ---- cells (Voronoi on the torus) -------------------------------------------

struct Cells {
    int nx = 0, ny = 0;       // buckets across and down; one site per bucket
    std::vector<int> sx, sy;  // site positions, Q8
    struct Hit {
        int id = 0;          // nearest site
        int id2 = 0;         // the neighbour across the nearest wall
        int dx = 0, dy = 0;  // pixel centre minus nearest site, Q8
        int dist = 0;        // distance to the nearest site, Q8
        int wall = 0;        // distance to the nearest wall, Q8
        int wall2 = 0;       // distance to the next wall, Q8 (for rounding corners)
    };
    Hit find(int x, int y) const;
    int site_x(int id) const { return sx[static_cast<std::size_t>(id)]; }
    int site_y(int id) const { return sy[static_cast<std::size_t>(id)]; }
    int count() const { return nx * ny; }
};
// Sites jittered inside their buckets; jitter in permille of a bucket.
Cells jittered_cells(int nx, int ny, int jitter_permille, u32 seed);
// A hexagonal lattice: every other row shifted half a column (rows even).
Cells hex_cells(int cols, int rows);

// ---- strokes ------------------------------------------------------------------

struct Pt {
    int x = 0, y = 0;  // Q8
};

// One pixel of a stroke, as handed to the stroke's callback.
struct StrokePx {
    int x, y;    // pixel, wrapped into the image
    int s;       // signed distance across the stroke, Q8, positive on the left
    int r;       // local half-width, Q8
    int along;   // distance along the stroke, Q8
    int nx, ny;  // unit direction of +s in the picture, Q14
};

// Draws polylines of varying width. Per stroke each pixel is visited once,
// at its nearest segment, so shading is smooth through the joints.
class Stroker {
public:
    Stroker();
    template <class F>
    void draw(const std::vector<Pt>& pts, int r0, int r1, F&& f);

private:
    std::vector<int> best_;
    std::vector<StrokePx> info_;
    std::vector<int> touched_;  // packed x | y << 16 of the first visit, unwrapped
};

template <class F>
void Stroker::draw(const std::vector<Pt>& pts, int r0, int r1, F&& f) {
    if (pts.size() < 2) return;
    std::vector<i64> cum(pts.size(), 0);
    i64 run = 0;
    for (std::size_t i = 1; i < pts.size(); ++i) {
        run += ilen(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
        cum[i] = run;
    }
    const i64 total = run > 0 ? run : 1;
    const int rmax = std::max(r0, r1);
    for (std::size_t i = 1; i < pts.size(); ++i) {
        const Pt a = pts[i - 1], b = pts[i];
        const i64 ex = b.x - a.x, ey = b.y - a.y;
        const i64 len2 = std::max<i64>(1, ex * ex + ey * ey);
        const i64 len = std::max<i64>(1, ilen(ex, ey));
        const int nx = static_cast<int>(-ey * kOne14 / len),
                  ny = static_cast<int>(ex * kOne14 / len);
        const int x0 = floor_div(std::min(a.x, b.x) - rmax, kQ) - 1,
                  x1 = floor_div(std::max(a.x, b.x) + rmax, kQ) + 1;
        const int y0 = floor_div(std::min(a.y, b.y) - rmax, kQ) - 1,
                  y1 = floor_div(std::max(a.y, b.y) + rmax, kQ) + 1;
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const i64 px = x * kQ + kQ / 2 - a.x, py = y * kQ + kQ / 2 - a.y;
                const i64 t = std::clamp<i64>((px * ex + py * ey) * 65536 / len2, 0, 65536);
                const i64 cx = px - ex * t / 65536, cy = py - ey * t / 65536;
                const int d = ilen(cx, cy);
                const i64 s = cum[i - 1] + (cum[i] - cum[i - 1]) * t / 65536;
                const int r = static_cast<int>(r0 + (r1 - r0) * s / total);
                if (d > r) continue;
                const std::size_t k = Image::index(x, y);
                if (best_[k] == INT_MAX) touched_.push_back((x & 0xFFFF) | (y * 65536));
                if (d < best_[k]) {
                    best_[k] = d;
                    const i64 cross = ex * py - ey * px;
                    info_[k] = StrokePx{x & kMask,
                                        y & kMask,
                                        cross >= 0 ? d : -d,
                                        std::max(1, r),
                                        static_cast<int>(s),
                                        nx,
                                        ny};
                }
            }
        }
    }
    for (int packed : touched_) {
        const int x = static_cast<std::int16_t>(packed & 0xFFFF), y = floor_div(packed, 65536);
        const std::size_t k = Image::index(x, y);
        if (best_[k] == INT_MAX) continue;
        f(info_[k]);
        best_[k] = INT_MAX;
    }
    touched_.clear();
}

// Points of a path given by a callback p(i) for i = 0..n.
template <class F>
std::vector<Pt> path(int n, F&& p) {
    std::vector<Pt> pts;
    pts.reserve(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) pts.push_back(p(i));
    return pts;
}

// Visits every pixel of a disc (pixel centre inside radius r, Q8 centre and
// radius) with its offset from the centre in Q8.
template <class F>
void disc(int cx, int cy, int r, F&& f) {
    const int x0 = floor_div(cx - r, kQ), x1 = floor_div(cx + r, kQ);
    const int y0 = floor_div(cy - r, kQ), y1 = floor_div(cy + r, kQ);
    const i64 r2 = static_cast<i64>(r) * r;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const i64 dx = x * kQ + kQ / 2 - cx, dy = y * kQ + kQ / 2 - cy;
            if (dx * dx + dy * dy <= r2) f(x, y, static_cast<int>(dx), static_cast<int>(dy));
        }
}

// Visits every pixel of a box around (cx, cy) of half-size r (Q8) with the
// offset rotated into the frame of angle a: u along the angle, v across.
template <class F>
void rotated(int cx, int cy, int r, int a, F&& f) {
    const int c = icos(a), s = isin(a);
    const int x0 = floor_div(cx - r, kQ), x1 = floor_div(cx + r, kQ);
    const int y0 = floor_div(cy - r, kQ), y1 = floor_div(cy + r, kQ);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const i64 dx = x * kQ + kQ / 2 - cx, dy = y * kQ + kQ / 2 - cy;
            const int u = static_cast<int>((dx * c + dy * s) >> 14);
            const int v = static_cast<int>((dy * c - dx * s) >> 14);
            f(x, y, u, v);
        }
}

// Point at angle a and radius r (Q8) from (cx, cy).
inline Pt polar(int cx, int cy, int r, int a) {
    return Pt{cx + static_cast<int>((static_cast<i64>(r) * icos(a)) >> 14),
              cy + static_cast<int>((static_cast<i64>(r) * isin(a)) >> 14)};
}

}  // namespace artgen
