/*
 * Implements the integer maths, noise, shading and cell search that the picture generators draw
 * with. A table built on first use serves both the sine and the arctangent; the hash feeds the
 * noise lattice and the site jitter, and the integer root feeds the shading normals and the cell
 * distances. Cell fields are made first by one of the two builders and then queried pixel by
 * pixel. Apart from the constant table and each Stroker's buffers, nothing is kept between calls.
 */
#include "common.h"

#include <array>

namespace artgen {
namespace {

// Quarter wave of sine, Q14, built once with a fixed-point Taylor series so
// that no libm is involved.
struct SineTable {
    // Both ends are stored, 0 to 1024, because isin mirrors the second and fourth quarters and
    // then reads index 1024 itself.
    std::array<int, kTurn / 4 + 1> q{};
    std::array<int, kTurn / 8 + 1> tan16{};  // tan of 0..45 degrees, Q16
    SineTable() {
        // 2 pi in Q30.
        constexpr i64 two_pi = 6746518852ll;
        for (int a = 0; a <= kTurn / 4; ++a) {
            const i64 x = two_pi * a / kTurn;  // Q30
            const i64 x2 = (x * x) >> 30;
            i64 term = x, sum = x;
            for (int k = 1; k <= 8; ++k) {
                // Each Taylor term is the previous one times -x^2 / (2k(2k+1)), so k = 1 gives
                // -x^3/6. With x at most a quarter turn, the Q30 products still fit in 64 bits.
                term = -(((term * x2) >> 30) / ((2 * k) * (2 * k + 1)));
                sum += term;
            }
            q[static_cast<std::size_t>(a)] =
                static_cast<int>((sum + (1 << 15)) >> 16);  // Q30 -> Q14
        }
        q[kTurn / 4] = kOne14;
        // Needs the finished sine table, as the cosine of a is read as q[1024 - a]. Up to 45
        // degrees that cosine is never near zero, and at 512 both reads hit the same entry, giving
        // exactly 65536.
        for (int a = 0; a <= kTurn / 8; ++a) {
            const i64 s = q[static_cast<std::size_t>(a)],
                      c = q[static_cast<std::size_t>(kTurn / 4 - a)];
            tan16[static_cast<std::size_t>(a)] = static_cast<int>((s << 16) / c);
        }
    }
};

const SineTable& table() {
    static const SineTable t;
    return t;
}

// Each value 0..63 occurs once, so a dither fraction of 16 lifts exactly 16 pixels in every 8 x 8
// block.
constexpr std::array<std::array<u8, 8>, 8> kBayer8 = {{
    {0, 32, 8, 40, 2, 34, 10, 42},
    {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},
    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},
    {63, 31, 55, 23, 61, 29, 53, 21},
}};

}  // namespace

int isin(int a) {
    const SineTable& t = table();
    // The mask also folds negative angles: -1024 becomes 3072, which reads -q[1024], or -16384.
    a &= kTurn - 1;
    const int quarter = kTurn / 4;
    if (a < quarter) return t.q[static_cast<std::size_t>(a)];
    if (a < 2 * quarter) return t.q[static_cast<std::size_t>(2 * quarter - a)];
    if (a < 3 * quarter) return -t.q[static_cast<std::size_t>(a - 2 * quarter)];
    return -t.q[static_cast<std::size_t>(kTurn - a)];
}

// Finds the angle within the first 45 degrees from the smaller side over the larger, then unfolds
// it by reflection. For (-1, -1) the ratio is 65536 and a is 512; x < 0 makes it 1536 and y < 0
// makes it 2560, or 225 degrees. The reflections must run in this order.
int iatan2(int y, int x) {
    if (x == 0 && y == 0) return 0;
    const i64 ax = x < 0 ? -static_cast<i64>(x) : x, ay = y < 0 ? -static_cast<i64>(y) : y;
    const bool steep = ay > ax;
    const i64 num = steep ? ax : ay, den = steep ? ay : ax;
    const i64 ratio = (num << 16) / den;  // 0..65536
    const auto& tan16 = table().tan16;
    // First angle whose tangent reaches the ratio, then the nearer neighbour.
    const auto it = std::lower_bound(tan16.begin(), tan16.end(), ratio);
    int a = static_cast<int>(it - tan16.begin());
    if (a > 0 && (a > kTurn / 8 || ratio - tan16[static_cast<std::size_t>(a - 1)] <
                                       tan16[static_cast<std::size_t>(a)] - ratio))
        --a;
    a = std::min(a, kTurn / 8);
    if (steep) a = kTurn / 4 - a;
    if (x < 0) a = kTurn / 2 - a;
    if (y < 0) a = kTurn - a;
    // A tiny negative y can round to a = 0 and reflect to 4096, which the mask brings back to 0.
    return a & (kTurn - 1);
}

// Builds the root one binary digit at a time and rounds down. For 10, bit starts at 4: v drops to
// 6 and r becomes 4, then bit 1 leaves v = 1 and r = 3. Zero shifts bit out entirely and returns
// 0.
u32 isqrt(u64 v) {
    u64 r = 0, bit = u64{1} << 62;
    while (bit > v) bit >>= 2;
    while (bit != 0) {
        if (v >= r + bit) {
            v -= r + bit;
            r = (r >> 1) + bit;
        } else {
            r >>= 1;
        }
        bit >>= 2;
    }
    return static_cast<u32>(r);
}

u32 hash(u32 a, u32 b, u32 c, u32 d) {
    u32 h = 0x811C9DC5u;
    for (u32 v : {a, b, c, d}) {
        h ^= v + 0x9E3779B9u + (h << 6) + (h >> 2);
        h ^= h >> 16;
        h *= 0x7FEB352Du;
        h ^= h >> 15;
        h *= 0x846CA68Bu;
        h ^= h >> 16;
    }
    return h;
}

int bayer8(int x, int y) {
    return kBayer8[static_cast<std::size_t>(y & 7)][static_cast<std::size_t>(x & 7)];
}
int bayer4(int x, int y) {
    // The top-left quarter of the 8 x 8 matrix, divided by 4, holds each of 0..15 once.
    return kBayer8[static_cast<std::size_t>(y & 3)][static_cast<std::size_t>(x & 3)] >> 2;
}

// Blends the hashed values of the four surrounding lattice corners. Corner numbers wrap at the
// period, so with cell = 128 corner 8 is corner 0 again and the edges meet. A cell above 1024
// would make the period 0 and divide by zero.
int noise(int xq, int yq, int cell, u32 seed) {
    const int period = kSize / cell;
    const int cq = cell * kQ;
    const int ix = floor_div(xq, cq), iy = floor_div(yq, cq);
    const int fx = smooth16(static_cast<int>(static_cast<i64>(xq - ix * cq) * 65536 / cq));
    const int fy = smooth16(static_cast<int>(static_cast<i64>(yq - iy * cq) * 65536 / cq));
    auto corner = [&](int i, int j) {
        return static_cast<i64>(
            hash(static_cast<u32>(pmod(i, period)), static_cast<u32>(pmod(j, period)), seed) &
            0xFFFF);
    };
    const i64 a = corner(ix, iy), b = corner(ix + 1, iy), c = corner(ix, iy + 1),
              d = corner(ix + 1, iy + 1);
    const i64 top = a + (((b - a) * fx) >> 16), bottom = c + (((d - c) * fx) >> 16);
    return static_cast<int>(top + (((bottom - top) * fy) >> 16));
}

int fbm(int xq, int yq, int cell, int octaves, u32 seed) {
    i64 sum = 0, weight = 0;
    // Weights halve per octave: three octaves weigh 8, 4 and 2, and the sum is divided by 14.
    // Dividing by the weight actually used keeps the range when cell falls below 1 and ends the
    // loop early.
    int amp = 1 << octaves;
    for (int o = 0; o < octaves && cell >= 1; ++o) {
        sum += static_cast<i64>(amp) * noise(xq, yq, cell, seed + static_cast<u32>(o) * 7919u);
        weight += amp;
        amp >>= 1;
        cell >>= 1;
    }
    return static_cast<int>(sum / std::max<i64>(1, weight));
}

int percentile(const std::vector<int>& field, int permille) {
    std::vector<int> counts(65536, 0);
    for (int v : field) ++counts[static_cast<std::size_t>(std::clamp(v, 0, 65535))];
    // For {10, 20, 30, 40} at 500 permille the goal is 2, and the count first exceeds it at 30. An
    // empty field or 1000 permille never exceeds the goal and yields 65535.
    const i64 goal = static_cast<i64>(field.size()) * permille / 1000;
    i64 seen = 0;
    for (int v = 0; v < 65536; ++v) {
        seen += counts[static_cast<std::size_t>(v)];
        if (seen > goal) return v;
    }
    return 65535;
}

int lit(int nx, int ny, int nz) {
    // Light direction (-0.42, -0.55, 0.72), Q14.
    const i64 d = (static_cast<i64>(nx) * -6881 + static_cast<i64>(ny) * -9011 +
                   static_cast<i64>(nz) * 11796) >>
                  14;
    // A little ambient so shadowed faces keep their colour.
    return clamp16(9000 + std::max<i64>(0, d) * 56535 / 16384);
}

int tube(int s, int r, int ax, int ay) {
    // t is the sideways part of the normal. Clamping it to one radius keeps the value under the
    // root from going negative; at s = r/2, t is 8192 and nz is 14188.
    const i64 t = std::clamp<i64>(static_cast<i64>(s) * kOne14 / std::max(1, r), -kOne14, kOne14);
    const int nz = static_cast<int>(isqrt(static_cast<u64>(kOne14 * kOne14 - t * t)));
    return lit(static_cast<int>(ax * t >> 14), static_cast<int>(ay * t >> 14), nz);
}

int dome(int dx, int dy, int r) {
    const i64 ex = std::clamp<i64>(static_cast<i64>(dx) * kOne14 / std::max(1, r), -kOne14, kOne14);
    const i64 ey = std::clamp<i64>(static_cast<i64>(dy) * kOne14 / std::max(1, r), -kOne14, kOne14);
    // The offsets are clamped separately, so a corner outside the disc can still exceed one
    // radius; the floor at 0 lays its normal flat.
    const i64 z2 = std::max<i64>(0, static_cast<i64>(kOne14) * kOne14 - ex * ex - ey * ey);
    return lit(static_cast<int>(ex), static_cast<int>(ey),
               static_cast<int>(isqrt(static_cast<u64>(z2))));
}

// Searches the 5 x 5 buckets around the pixel, with ids and offsets wrapped across the edges. The
// grid needs at least five buckets each way, or one site would be met twice and take two of the
// three places.
Cells::Hit Cells::find(int x, int y) const {
    const int pxq = x * kQ + kQ / 2, pyq = y * kQ + kQ / 2;
    const int bi = x * nx / kSize, bj = y * ny / kSize;
    // The three nearest sites; enough to find the nearest wall.
    int ids[3] = {-1, -1, -1};
    i64 d2[3] = {INT64_MAX, INT64_MAX, INT64_MAX};
    int ox[3] = {0, 0, 0}, oy[3] = {0, 0, 0};
    for (int j = bj - 2; j <= bj + 2; ++j) {
        for (int i = bi - 2; i <= bi + 2; ++i) {
            const int id = pmod(j, ny) * nx + pmod(i, nx);
            const int dx = wrapq(pxq - site_x(id)), dy = wrapq(pyq - site_y(id));
            const i64 d = static_cast<i64>(dx) * dx + static_cast<i64>(dy) * dy;
            // The three places stay sorted by distance; a closer site shifts the farther ones
            // down, and on a tie the earlier site stays ahead.
            if (d >= d2[2]) continue;
            int k = 2;
            while (k > 0 && d < d2[k - 1]) {
                d2[k] = d2[k - 1];
                ids[k] = ids[k - 1];
                ox[k] = ox[k - 1];
                oy[k] = oy[k - 1];
                --k;
            }
            d2[k] = d;
            ids[k] = id;
            ox[k] = dx;
            oy[k] = dy;
        }
    }
    Hit h;
    h.id = ids[0];
    h.dx = ox[0];
    h.dy = oy[0];
    h.dist = static_cast<int>(isqrt(static_cast<u64>(d2[0])));
    h.wall = INT_MAX;
    h.wall2 = INT_MAX;
    h.id2 = ids[1];
    for (int k = 1; k < 3; ++k) {
        if (ids[k] < 0) continue;
        // Distance from the pixel to the bisector between site 0 and site k.
        const i64 sx_ = static_cast<i64>(ox[0]) - ox[k], sy_ = static_cast<i64>(oy[0]) - oy[k];
        const i64 sep = std::max<i64>(1, ilen(sx_, sy_));
        // With sites 10 apart and the pixel 3 from the nearer, on the line between them, this is
        // (49 - 9) / 20 = 2. The third site can own the nearer wall: squared distances 9, 25 and
        // 36 with separations 4 and 9 give 2 and 1.5, so id2 follows the wall.
        const int w = static_cast<int>((d2[k] - d2[0]) / (2 * sep));
        if (w < h.wall) {
            h.wall2 = h.wall;
            h.wall = w;
            h.id2 = ids[k];
        } else if (w < h.wall2) {
            h.wall2 = w;
        }
    }
    return h;
}

Cells jittered_cells(int nx, int ny, int jitter_permille, u32 seed) {
    Cells c;
    c.nx = nx;
    c.ny = ny;
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
            const u32 h = hash(static_cast<u32>(i), static_cast<u32>(j), seed);
            const i64 bw = static_cast<i64>(kSize) * kQ / nx,
                      bh = static_cast<i64>(kSize) * kQ / ny;
            // At 700 permille the shift stays within 0.35 of a bucket either way. Sites are pushed
            // row by row because find computes an id as j * nx + i.
            const i64 jx = (static_cast<i64>(h & 0xFFFF) - 32768) * jitter_permille / 1000;
            const i64 jy = (static_cast<i64>(h >> 16) - 32768) * jitter_permille / 1000;
            c.sx.push_back(static_cast<int>(bw * i + bw / 2 + bw * jx / 65536));
            c.sy.push_back(static_cast<int>(bh * j + bh / 2 + bh * jy / 65536));
        }
    }
    return c;
}

Cells hex_cells(int cols, int rows) {
    Cells c;
    c.nx = cols;
    c.ny = rows;
    const i64 bw = static_cast<i64>(kSize) * kQ / cols, bh = static_cast<i64>(kSize) * kQ / rows;
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < cols; ++i) {
            // Even rows sit at a quarter of a column and odd rows at three quarters, which keeps
            // both inside their own bucket.
            c.sx.push_back(static_cast<int>(bw * i + bw / 4 + ((j & 1) ? bw / 2 : 0)));
            c.sy.push_back(static_cast<int>(bh * j + bh / 2));
        }
    }
    return c;
}

// INT_MAX marks an untouched pixel; draw relies on that and restores it after each stroke, so one
// Stroker can serve many. info_ takes its size from best_, which must therefore stay declared
// first.
Stroker::Stroker() : best_(static_cast<std::size_t>(kSize) * kSize, INT_MAX), info_(best_.size()) {}

}  // namespace artgen
