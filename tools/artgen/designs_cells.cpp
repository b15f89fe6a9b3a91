// Cells, stones and tiles: pictures built on a partition of the plane.
#include <algorithm>

#include "generators.h"
#include "shapes.h"

namespace artgen {

// "honeycomb": a comb of wax cells, some capped, some brimming with honey,
// some empty and open to what lies beneath, a few bees at work.
void honeycomb(Image& im) {
    im.set_palette({kMagentaHex, 0x2A1404, 0x6A3406, 0xA85E0C, 0xDC9418, 0xF6C440, 0xFFEC98,
                    0xC8A870, 0xE8D8A8, 0xFFF8E0});
    const Cells cells = hex_cells(28, 32);
    im.each([&](int x, int y) {
        const Cells::Hit h = cells.find(x, y);
        const int wall = h.wall;
        const int grain = (noise_px(x, y, 2, 211) - 32768) / 8;
        if (wall < 5 * kQ / 2) {  // the wax walls, lit on their upper faces
            if (wall < kQ / 2) return 7;
            const int v = 26000 + (h.dy < 0 ? 18000 : 0) + (h.dx < 0 ? 8000 : 0) + grain;
            return ramp(7, 3, v, x, y);
        }
        const int id = h.id;
        const int field = noise(cells.site_x(id), cells.site_y(id), 128, 212) +
                          static_cast<int>(hash(static_cast<u32>(id), 213) % 14000) - 7000;
        const int e = h.dist * kOne14 /
                      std::max(1, h.dist + wall - 5 * kQ / 2);  // 0 at the centre, 1 at the wall
        if (field > 40000) {                                    // capped with wax
            const int nz = static_cast<int>(isqrt(static_cast<u64>(
                std::max<i64>(0, static_cast<i64>(kOne14) * kOne14 - static_cast<i64>(e) * e))));
            const int d = std::max(1, h.dist);
            const int v = lit(static_cast<int>(static_cast<i64>(h.dx) * e / d),
                              static_cast<int>(static_cast<i64>(h.dy) * e / d), nz) +
                          grain;
            return ramp(7, 3, v, x, y);
        }
        if (field > 31000) {  // honey: darker towards the bottom, a glint near the top
            if (ilen(h.dx + 5 * kQ, h.dy + 6 * kQ) < 2 * kQ) return 6;
            int v = 36000 - h.dy * 7 + grain - (e > 13000 ? 9000 : 0);
            return ramp(2, 4, v, x, y);
        }
        // Empty: the far walls of the cell show inside it.
        if (wall < 6 * kQ && h.dx + h.dy < 0) return wall < 4 * kQ ? 2 : 1;
        return 0;
    });
    // A few bees.
    Rng rng(214);
    for (int b = 0; b < 26; ++b) {
        const int cx = rng.below(kSize) * kQ, cy = rng.below(kSize) * kQ, a = rng.below(kTurn);
        for (int side = -1; side <= 1; side += 2)  // wings
            leaf(cx, cy, 15 * kQ, 6 * kQ, a + kTurn / 2 + side * kTurn / 7, LeafKind::Ovate,
                 [&](int x, int y, int t, int v, int w) {
                     im.at(x, y) = static_cast<u8>(iabs(v) > w - 150 || t > 60000 ? 7 : 9);
                 });
        rotated(cx, cy, 15 * kQ, a, [&](int x, int y, int u, int v) {
            // Body: head, thorax and a striped abdomen along u.
            const int body = u * u / 64 + v * v / 20;
            if (body > kQ * kQ / 1) {
                if (ilen(u - 10 * kQ, v) > 7 * kQ / 2) return;
                im.at(x, y) = 1;
                return;
            }
            const int stripe = pmod((u + 21 * kQ) / (3 * kQ), 2);
            im.at(x, y) = static_cast<u8>(u > 6 * kQ ? 1 : stripe != 0 ? 1 : (v < 0 ? 6 : 5));
        });
    }
}

// "rose window": leaded glass in jewel colours, irregular panes among
// roundels of eight petals, clear panes letting the layers through.
void stained_glass(Image& im) {
    im.set_palette({kMagentaHex, 0x101018, 0x4A4A58, 0x5A0A1E, 0xC0203A, 0x0A2A6A, 0x2A6AD0,
                    0x0A4A2A, 0x2AA05A, 0x8A5A00, 0xF0B020, 0x3A1A5A, 0x8A4AC8, 0xE8F0F8});
    const Cells cells = jittered_cells(20, 20, 700, 221);
    const int fam[5][2] = {{3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}};
    // A pane of glass; (px, py) is where the pane sits, for its colour.
    auto glass = [&](int x, int y, int pane, int gx, int gy, int px, int py) {
        const u32 h = hash(static_cast<u32>(pane), 222);
        if (h % 100 < 28) return 0;  // clear
        // Neighbouring panes share a pair of colours, as a glazier would set them.
        const int region = noise(pmod(px, kSize) * kQ, pmod(py, kSize) * kQ, 256, 225) * 5 / 65536;
        const int f = (region + static_cast<int>((h >> 8) % 2) * 2) % 5;
        // Light through old glass: a gradient across the pane and streaks.
        const int dir = static_cast<int>(h >> 12) % kTurn;
        const int streak =
            noise(x * kQ * 4 + y * kQ, y * kQ / 2 + x * kQ / 4, 8, 223 + static_cast<u32>(dir));
        int v = 34000 - (gx + gy) * 500 + (streak - 32768) / 4;
        if ((hash(static_cast<u32>(x), static_cast<u32>(y), 224) & 511) == 0)
            return 13;  // a seed bubble catching light
        return fam[f][dither(v, 2, x, y)];
    };
    im.each([&](int x, int y) {
        // Roundels on a 256 lattice, offset so they sit between the edges.
        const int rx = pmod(x - 64, 256) - 128, ry = pmod(y - 64, 256) - 128;
        const int r = ilen(rx * 2 + 1, ry * 2 + 1) / 2;
        if (r < 84) {
            if (r >= 81 || iabs(r - 40) <= 1 || r < 3) return r == 81 ? 2 : 1;
            if (r == 38) return 2;
            const int a = iatan2(ry * 2 + 1, rx * 2 + 1);
            const int seg = r < 40 ? 0 : 1 + pmod((a + kTurn / 32) * 16 / kTurn, 16);
            // Lead between the segments of the outer ring, and a cross inside.
            // Distance to the nearest lead between two segments.
            const int off = pmod(a + kTurn / 32, kTurn / 16) - kTurn / 32;
            const int along = static_cast<int>((static_cast<i64>(r) * 2 * iabs(isin(off))) >> 14);
            if (r >= 40 && along < 3) return along < 2 ? 1 : 2;
            if (r < 40 && (iabs(rx) <= 1 || iabs(ry) <= 1)) return 1;
            const int pane =
                1000 + (seg == 0 ? 0 : (seg & 1) + 1) + ((x + 64) / 256) * 7 + ((y + 64) / 256) * 3;
            return glass(x, y, pane, rx, ry, x - rx, y - ry + seg * 37);
        }
        const Cells::Hit h = cells.find(x, y);
        if (h.wall < 9 * kQ / 4) return h.wall < 3 * kQ / 2 ? 1 : 2;
        return glass(x, y, h.id, h.dx / kQ, h.dy / kQ, cells.site_x(h.id) / kQ,
                     cells.site_y(h.id) / kQ);
    });
}

// "copper traces": a circuit board with its substrate cut away: traces
// with forty-five degree bends, pads, vias and chips.
void circuit(Image& im) {
    im.set_palette({kMagentaHex, 0x062010, 0x0E5A2A, 0x2AA04A, 0x8AF07A, 0xB87A2A, 0xF0C060,
                    0x1A1A22, 0x3A3A48, 0xC0C8D0});
    im.fill(0);
    constexpr int g = 8, n = kSize / g;  // routing grid
    std::vector<u8> used(n * n, 0);
    auto cell = [&](int i, int j) -> u8& {
        return used[static_cast<std::size_t>(pmod(j, n) * n + pmod(i, n))];
    };
    Rng rng(231);
    auto put = [&](int x, int y, int c) { im.at(x, y) = static_cast<u8>(c); };
    struct Start {
        int i, j, dir;
        bool pin;
    };
    std::vector<Start> starts;
    // Chips first; their pins are where many traces start.
    for (int c = 0; c < 30; ++c) {
        const int ci = rng.below(n), cj = rng.below(n), w = rng.range(5, 14), h = rng.range(4, 9);
        bool free = true;
        for (int j = cj - 2; j <= cj + h + 2; ++j)
            for (int i = ci - 2; i <= ci + w + 2; ++i) free = free && cell(i, j) == 0;
        if (!free) continue;
        for (int j = cj - 1; j <= cj + h + 1; ++j)
            for (int i = ci - 1; i <= ci + w + 1; ++i) cell(i, j) = 1;
        const int x0 = ci * g, y0 = cj * g, x1 = (ci + w) * g, y1 = (cj + h) * g;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const bool edge = x == x0 || y == y0 || x == x1 - 1 || y == y1 - 1;
                const bool notch = ilen(x - x0 - 6, y - (y0 + y1) / 2) < 3;
                const bool mark =
                    y > y0 + 4 && y < y0 + 9 && x > x0 + 5 && x < x1 - 5 &&
                    (hash(static_cast<u32>(x / 2), static_cast<u32>(c), 232) & 1) != 0;
                put(x, y, edge ? 1 : notch ? 7 : mark ? 9 : (x - x0 + y - y0 < 4 ? 8 : 7));
            }
        for (int i = ci; i <= ci + w; ++i)
            for (int side = 0; side < 2; ++side) {
                const int py = side == 0 ? y0 - 4 : y1;
                for (int y = py; y < py + 4; ++y)
                    for (int x = i * g - 1; x <= i * g + 1; ++x) put(x, y, 9);
                if (i > ci && i < ci + w)
                    starts.push_back({i, side == 0 ? cj - 1 : cj + h + 1, side == 0 ? 6 : 2, true});
            }
    }
    const int dirs[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    for (int t = 0; t < 2000; ++t)
        starts.push_back({rng.below(n), rng.below(n), rng.below(8), false});
    Stroker st;
    auto trace_ink = [&](const StrokePx& p) {
        if (iabs(p.s) > p.r - 150) return put(p.x, p.y, 1);
        put(p.x, p.y, ramp(2, 3, tube(p.s, p.r, p.nx, p.ny), p.x, p.y));
    };
    auto pad = [&](int i, int j, bool round) {
        const int cx = i * g * kQ, cy = j * g * kQ;
        if (round) {
            disc(cx, cy, 4 * kQ, [&](int x, int y, int dx, int dy) {
                const int d = ilen(dx, dy);
                put(x, y, d < 3 * kQ / 2 ? 0 : d > 4 * kQ - 200 ? 1 : (dx + dy < 0 ? 6 : 5));
            });
        } else {
            for (int y = -3; y <= 3; ++y)
                for (int x = -3; x <= 3; ++x)
                    put(i * g + x, j * g + y, (iabs(x) == 3 || iabs(y) == 3) ? 5 : 6);
        }
    };
    for (const Start& s : starts) {
        if (cell(s.i, s.j) != 0 && !s.pin) continue;
        int i = s.i, j = s.j, dir = s.dir;
        std::vector<Pt> pts{Pt{i * g * kQ, j * g * kQ}};
        std::vector<std::pair<int, int>> claimed;
        const int len = rng.range(8, 60);
        for (int k = 0; k < len; ++k) {
            if (k > 2 && rng.chance(110)) dir = (dir + (rng.below(2) != 0 ? 1 : 7)) & 7;
            const int ni = i + dirs[dir][0], nj = j + dirs[dir][1];
            if (cell(ni, nj) != 0) break;
            // Diagonal steps must not cross another diagonal.
            if ((dir & 1) != 0 && cell(i + dirs[dir][0], j) != 0 && cell(i, j + dirs[dir][1]) != 0)
                break;
            i = ni;
            j = nj;
            claimed.emplace_back(i, j);
            cell(i, j) = 1;
            pts.push_back(Pt{i * g * kQ, j * g * kQ});
        }
        if (pts.size() < 3) {
            for (auto [ci, cj] : claimed) cell(ci, cj) = 0;
            continue;
        }
        cell(s.i, s.j) = 1;
        st.draw(pts, 2 * kQ, 2 * kQ, trace_ink);
        pad(s.i, s.j, rng.below(3) != 0);
        pad(i, j, rng.below(3) != 0);
    }
    // Copper pour in the emptiest stretches: a hatch that keeps clear of
    // everything else by a pixel or two.
    std::vector<u8> src = im.px;
    const int fill = percentile(
        [&] {
            std::vector<int> f;
            f.reserve(src.size());
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x) f.push_back(fbm_px(x, y, 128, 2, 233));
            return f;
        }(),
        550);
    im.each([&](int x, int y) -> int {
        const u8 here = src[Image::index(x, y)];
        if (here != 0) return here;
        if (fbm_px(x, y, 128, 2, 233) < fill) return 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (src[Image::index(x + dx, y + dy)] != 0) return 0;
        return (pmod(x + y, 4) == 0 || pmod(x - y, 4) == 0) ? 2 : 0;
    });
}

// "roman pavement": a floor of tesserae in bands of running key between
// fields of lozenges; the grout and the tiles that are lost are holes.
void mosaic(Image& im) {
    im.set_palette({kMagentaHex, 0x2A1A10, 0x9A3A1C, 0xC05A2A, 0xE0CCA4, 0xF4E8CC, 0x1A4A6A,
                    0x2E6E96, 0x8AC8DC, 0x4A6A2A, 0x7A9A3A, 0xE0B840, 0xC09020});
    // Each stone colour comes in a main shade and a slightly different one.
    const int terra[2] = {2, 3}, sand[2] = {4, 5}, cream[2] = {5, 4}, blue[2] = {6, 7},
              sky[2] = {8, 8}, olive[2] = {9, 10}, gold[2] = {12, 11};
    // A running key (meander), 8 tiles a repeat and 7 high.
    static const char* const kKey[7] = {".######.", ".#....#.", ".#.##.#.", ".#..#.#.",
                                        ".####.#.", "......#.", "########"};
    auto design = [&](int ti, int tj) -> const int* {
        const int panel = tj / 32, row = tj % 32;
        const int* key = (panel & 1) != 0 ? olive : terra;
        if (row == 0 || row == 10) return blue;
        if (row == 1 || row == 9) return cream;
        if (row <= 8) return kKey[row - 2][pmod(ti + panel * 3, 8)] == '#' ? key : cream;
        // The field: blocks of 8 x 7 tiles, gold ones with a cream cross, cream
        // ones holding a square ring around a pale blue heart.
        const int bi = ti / 8, bj = (row - 11) / 7, lx = ti % 8, ly = (row - 11) % 7;
        if (((bi + bj + panel) & 1) != 0) {
            const bool cross =
                (lx >= 3 && lx <= 4 && ly >= 1 && ly <= 5) || (ly == 3 && lx >= 1 && lx <= 6);
            return cross ? cream : gold;
        }
        const bool ring =
            lx >= 2 && lx <= 5 && ly >= 1 && ly <= 5 && (lx == 2 || lx == 5 || ly == 1 || ly == 5);
        if (ring) return key;
        if (lx >= 3 && lx <= 4 && ly >= 2 && ly <= 4) return sky;
        return sand;
    };
    const int lost = percentile(
        [&] {
            std::vector<int> f;
            for (int j = 0; j < 64; ++j)
                for (int i = 0; i < 64; ++i) f.push_back(fbm_px(i * 16, j * 16, 64, 3, 241));
            return f;
        }(),
        910);
    im.each([&](int x, int y) {
        const int i = x >> 3, j = y >> 3;
        const int lx = x & 7, ly = y & 7;
        const u32 h = hash(static_cast<u32>(i), static_cast<u32>(j), 242);
        // Each tessera is cut a little differently: one pixel of grout, two on
        // some sides, a corner knocked off now and then.
        const int gr = 1 + ((h & 7) == 0 ? 1 : 0), gb = 1 + (((h >> 3) & 7) == 0 ? 1 : 0);
        if (lx >= 8 - gr || ly >= 8 - gb) return 0;
        if (((h >> 4) & 7) == 0 && lx + ly == 0) return 0;
        if (fbm_px(i * 8, j * 8, 64, 3, 241) > lost) return 0;
        const int* f = design(i, j);
        if (((h >> 12) & 63) == 0 && lx == ly) return 1;  // a crack
        return ((h >> 8) % 7) == 0 ? f[0] : f[1];
    });
}

// "overgrown wall": running-bond brickwork fallen away in places, broken
// edges, ivy climbing over the rest.
void ruined_brick(Image& im) {
    im.set_palette({kMagentaHex, 0x2A140E, 0x6A2A1A, 0x9A3A22, 0xC05A34, 0xD88A5A, 0x8A8478,
                    0xBAB4A4, 0x2A5A1E, 0x5A9A2E, 0xA8D050});
    std::vector<int> field(static_cast<std::size_t>(kSize) * kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) field[Image::index(x, y)] = fbm_px(x, y, 128, 4, 251);
    const int gone = percentile(field, 700);
    im.each([&](int x, int y) {
        const int j = y >> 4, off = (j & 1) * 16, i = (x + off) >> 5;
        const int lx = (x + off) & 31, ly = y & 15;
        const int cx = i * 32 + 16 - off, cy = j * 16 + 8;
        const int here = field[Image::index(x, y)] + (noise_px(x, y, 4, 252) - 32768) / 10;
        if (field[Image::index(cx, cy)] > gone || here > gone + 1500) return 0;
        if (lx >= 30 || ly >= 14) return 6 + (noise_px(x, y, 2, 253) > 36000 ? 1 : 0);  // mortar
        const u32 h = hash(static_cast<u32>(pmod(i, 32)), static_cast<u32>(j), 254);
        const int tone = static_cast<int>(h % 4);
        int v = 22000 + tone * 9000 + (noise_px(x, y, 2, 255) - 32768) / 4;
        if (ly == 0) v += 14000;
        if (ly == 13 || lx == 29) v -= 14000;
        if ((hash(static_cast<u32>(x), static_cast<u32>(y), 256) & 63) == 0) return 1;  // pits
        return ramp(2, 4, v, x, y);
    });
    // Ivy: stems wandering up the wall, leaves on alternate sides.
    Rng rng(257);
    Stroker st;
    for (int k = 0; k < 46; ++k) {
        Pt p{rng.below(kSize) * kQ, rng.below(kSize) * kQ};
        int a = -kTurn / 4 + rng.range(-300, 300);
        std::vector<Pt> stem{p};
        std::vector<std::pair<Pt, int>> leaves;
        const int steps = rng.range(30, 70);
        for (int i = 0; i < steps; ++i) {
            a += rng.range(-160, 160);
            a = std::clamp(a, -kTurn / 4 - 700, -kTurn / 4 + 700);  // ivy climbs
            p = polar(p.x, p.y, 5 * kQ, a);
            stem.push_back(p);
            if (i % 2 == 1) leaves.emplace_back(p, a + ((i / 2) % 2 == 0 ? kTurn / 5 : -kTurn / 5));
        }
        st.draw(stem, kQ + 40, kQ / 2, [&](const StrokePx& q) { im.at(q.x, q.y) = 8; });
        for (const auto& [at, la] : leaves) {
            const int r = rng.range(5, 9) * kQ;
            const Pt c = polar(at.x, at.y, r * 3 / 4, la);
            palmate(c.x, c.y, r, la, 11000,
                    [&](int xx, int yy, int dx, int dy, int vein, bool edge) {
                        int c2 = dx + dy < 0 ? 9 : 8;
                        if (vein < 4000 && ilen(dx, dy) > kQ) c2 = 10;
                        if (edge) c2 = 1;
                        im.at(xx, yy) = static_cast<u8>(c2);
                    });
        }
    }
}

// "river pebbles": rounded stones packed together, grey, slate, ochre and
// white quartz, some veined, the gaps between them open.
void pebbles(Image& im) {
    im.set_palette({kMagentaHex, 0x1E1C1A, 0x4A4640, 0x7A746A, 0xAAA496, 0xDCD6C8, 0x3A4A5A,
                    0x6A8098, 0x8A5A2A, 0xC0904A, 0xF4F0E8});
    const Cells cells = jittered_cells(40, 40, 800, 261);
    const int fam[5][3] = {{2, 3, 4}, {6, 7, 4}, {8, 9, 4}, {4, 5, 10}, {1, 2, 3}};
    im.each([&](int x, int y) {
        const Cells::Hit h = cells.find(x, y);
        const u32 k = hash(static_cast<u32>(h.id), 262);
        const int gap = 3 * kQ / 2 + static_cast<int>(k % (2 * kQ));
        // Round the corners: near two walls at once the stone falls away.
        constexpr int kRound = 7 * kQ;
        const int c1 = std::max(0, kRound - (h.wall - gap)),
                  c2 = std::max(0, kRound - (h.wall2 - gap));
        const bool corner = c1 > 0 && c2 > 0 && ilen(c1, c2) > kRound;
        if (h.wall < gap || corner) {
            // The stone above-left throws a shadow into the gap.
            return (h.dx > 0 && h.dy > 0 && h.wall > gap / 2) ? 0 : (h.dx + h.dy > 0 ? 1 : 0);
        }
        const int span = std::max(1, h.dist + h.wall - gap);
        const int e = std::min(kOne14, h.dist * kOne14 / span);
        const int d = std::max(1, h.dist);
        const int nz = static_cast<int>(
            isqrt(static_cast<u64>(static_cast<i64>(kOne14) * kOne14 - static_cast<i64>(e) * e)));
        int v = lit(static_cast<int>(static_cast<i64>(h.dx) * e / d),
                    static_cast<int>(static_cast<i64>(h.dy) * e / d), nz);
        v += (noise_px(x, y, 2, 263) - 32768) / 6;
        const int* c = fam[(k >> 8) % 5];
        const u32 speck = hash(static_cast<u32>(x), static_cast<u32>(y), 264);
        if ((speck & 31) == 0) return c[0];
        if ((speck & 63) == 1) return c[2];
        // A quartz vein across one stone in five.
        if (((k >> 12) % 8) == 0) {
            const int a = static_cast<int>((k >> 16) % kTurn);
            const i64 across =
                (static_cast<i64>(h.dx) * isin(a) - static_cast<i64>(h.dy) * icos(a)) >> 14;
            if (across >= 0 && across < kQ) return 10;
        }
        return c[dither(v, 3, x, y)];
    });
}

// "ember field": a crust of cooling lava plates split by glowing cracks,
// hot spots breaking through here and there. Dark, so it burns when added.
void ember_field(Image& im) {
    im.set_palette(
        {0x050202, 0x1A0A06, 0x3A120A, 0x6A1A0A, 0xA02A0A, 0xD0500A, 0xF08A1A, 0xF8C040, 0xFFF0A0});
    const Cells cells = jittered_cells(24, 24, 750, 271);
    im.each([&](int x, int y) {
        const Cells::Hit h = cells.find(x, y);
        const int a = std::min(h.id, h.id2), b = std::max(h.id, h.id2);
        const int width =
            kQ + static_cast<int>(hash(static_cast<u32>(a), static_cast<u32>(b), 272) % (3 * kQ));
        const int w = h.wall;
        if (w < width) {
            const int glow = 65535 - w * 65535 / width;
            return 5 + dither(glow, 4, x, y);
        }
        // Crust: rough and dark, glowing red near the cracks.
        int v = (fbm_px(x, y, 16, 3, 273) - 20000) / 2;
        const int near = std::max(0, 3 * width - w);
        v += near * 65535 / (3 * width) * 2 / 3;
        // Hot spots breaking through some plates.
        if ((hash(static_cast<u32>(h.id), 274) & 3) == 0) {
            const int hot = noise_px(x, y, 16, 275 + static_cast<u32>(h.id));
            if (hot > 47000) return 4 + dither((hot - 47000) * 4, 4, x, y);
        }
        return dither(v, 5, x, y);
    });
}

}  // namespace artgen
