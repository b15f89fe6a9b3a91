// Waves, skies and scattered things.
#include <algorithm>

#include "generators.h"
#include "shapes.h"

namespace artgen {
namespace {

// One term of a tiling wave field: sin(2 pi (a x + b y) / 1024 + phase), Q14.
int wave(int x, int y, int a, int b, int phase) {
    return isin((a * x + b * y) * (kTurn / kSize) + phase);
}

}  // namespace

// "blue wave scales": the overlapping semicircles of a wave pattern, rings
// of indigo and white with open rings between; teal and gold drifts.
void seigaiha(Image& im) {
    im.set_palette({kMagentaHex, 0x0A1A3A, 0x1A3A7A, 0x2A62B0, 0x6AA0E0, 0xCFE4F8, 0xF8F4E8,
                    0x0E5A6A, 0xE0B04A, 0x2A9A9A});
    const int ways[3][5] = {{1, 2, 3, 4, 5}, {1, 7, 9, 5, 6}, {1, 2, 8, 6, 6}};
    constexpr int kR = 32;
    im.each([&](int x, int y) {
        // The frontmost scale holding the pixel: lower rows lie over upper ones.
        for (int j = floor_div(y + kR, 16); j >= floor_div(y - kR, 16); --j) {
            const int off = (j & 1) * 32;
            const int i = floor_div(x - off + 32, 64);
            const int dx = x - (i * 64 + off), dy = y - j * 16;
            const int d = ilen(dx * 2 + 1, dy * 2 + 1) / 2;
            if (d >= kR) continue;
            const int region =
                noise(pmod(i * 64 + off, kSize) * kQ, pmod(j * 16, kSize) * kQ, 256, 411);
            const u32 h = hash(static_cast<u32>(pmod(i, 16)), static_cast<u32>(pmod(j, 64)), 412);
            const int way =
                region > 44000 ? 1 : (h % 11 == 0 ? 2 : (region < 20000 && h % 3 == 0 ? 1 : 0));
            const int* c = ways[way];
            const int ring = d / 4;
            switch (ring) {
                case 0:
                    return c[4];
                case 1:
                    return c[3];
                case 2:
                    return 0;
                case 3:
                    return c[2];
                case 4:
                    return ((x + y) & 1) != 0 ? c[3] : c[2];  // a dotted ring
                case 5:
                    return 0;
                case 6:
                    return c[1];
                default:
                    return c[0];
            }
        }
        return 0;
    });
}

// "bubble float": soap bubbles large and small drifting over each other,
// rims in thin-film colours, highlights, clusters of foam.
void bubbles(Image& im) {
    im.set_palette({kMagentaHex, 0x1A2A4A, 0x2A6A9A, 0x5AC0D8, 0xA0E8F0, 0xFFFFFF, 0x8A5AC8,
                    0xE0A0E8, 0xF0D070, 0x70D090});
    im.fill(0);
    const int film[6] = {3, 6, 7, 8, 9, 2};
    Rng rng(421);
    struct Bubble {
        int x, y, r;
    };
    std::vector<Bubble> list;
    for (int i = 0; i < 150; ++i)
        list.push_back({rng.below(kSize), rng.below(kSize), rng.range(30, 72)});
    for (int i = 0; i < 700; ++i)
        list.push_back({rng.below(kSize), rng.below(kSize), rng.range(10, 30)});
    for (int c = 0; c < 90; ++c) {  // foam: tight clusters of little ones
        const int cx = rng.below(kSize), cy = rng.below(kSize);
        for (int k = 0; k < 24; ++k)
            list.push_back({cx + rng.range(-22, 22), cy + rng.range(-16, 16), rng.range(3, 7)});
    }
    for (const Bubble& b : list) {
        const int r = b.r * kQ, rim = std::max(3 * kQ / 2, r / 7);
        const int turn = rng.below(kTurn);
        disc(b.x * kQ, b.y * kQ, r, [&](int x, int y, int dx, int dy) {
            const int d = ilen(dx, dy);
            u8& p = im.at(x, y);
            if (d > r - 180) {
                p = 1;
                return;
            }
            if (d > r - rim) {
                // Thin-film bands run round the rim.
                const int a = iatan2(dy, dx) + turn + d * 8 / kQ;
                p = static_cast<u8>(film[pmod(a * 6 / kTurn, 6)]);
                return;
            }
            // Highlights on the upper left, a smaller one lower right.
            if (ilen(dx + r * 2 / 5, dy + r * 2 / 5) < r / 5) {
                p = 5;
                return;
            }
            if (ilen(dx - r / 2, dy - r / 2) < r / 10) {
                p = 4;
                return;
            }
            // Sheen thickening towards the rim; the middle stays clear.
            const int e = static_cast<int>(static_cast<i64>(d) * 65535 / r);
            const int sheen = static_cast<int>(static_cast<i64>(e) * e / 65536 * e / 65536);
            if (dither(sheen * 2 / 3, 2, x, y) != 0) p = static_cast<u8>(d > r * 3 / 4 ? 4 : 3);
        });
    }
}

// "evening clouds": banks of heaped cumulus in a sunset, built of puffs
// with flat undersides, shaded in coarse dithered bands and lit warm on
// their upper edges; the sky between them is open.
void clouds(Image& im) {
    im.set_palette(
        {kMagentaHex, 0x2A3A6A, 0x4A6AA0, 0x8AA8D0, 0xC8D8F0, 0xF8F8FF, 0xF0C8A0, 0xE890A0});
    im.fill(0);
    Rng rng(431);
    for (int bank = 0; bank < 150; ++bank) {
        const int bx = rng.below(kSize), base = rng.below(kSize), width = rng.range(40, 180);
        const int puffs = 4 + width / 16;
        for (int p = 0; p < puffs; ++p) {
            // Bigger puffs towards the middle of the bank.
            const int t = p * 1000 / std::max(1, puffs - 1);
            const int mid = 1000 - iabs(t - 500) * 2;
            const int r = (8 + mid * (width / 5) / 1000 + rng.range(0, 6)) * kQ;
            const int cx = (bx - width / 2 + width * t / 1000 + rng.range(-6, 6)) * kQ;
            const int cy = base * kQ - r / 2 - rng.range(0, 6) * kQ;
            disc(cx, cy, r, [&](int x, int y, int dx, int dy) {
                if (y * kQ > base * kQ) return;  // flat underside
                // Darker towards the base, lit from the upper left.
                const int v = dome(dx, dy, r) - (base * kQ - y * kQ < 6 * kQ ? 14000 : 0) - 5000;
                im.at(x, y) = static_cast<u8>(2 + dither_coarse(v, 4, x, y));
            });
        }
    }
    // Edges: dark below, a warm rim on the upper left, pink where it is thin.
    std::vector<u8> src = im.px;
    auto sky = [&](int x, int y) { return src[Image::index(x, y)] == 0; };
    im.each([&](int x, int y) -> int {
        const int c = src[Image::index(x, y)];
        if (c == 0) return 0;
        if (sky(x, y + 1) || sky(x, y + 2)) return 1;
        if (sky(x - 1, y - 1) || sky(x, y - 2))
            return sky(x - 3, y - 3) && sky(x + 3, y - 3) ? 7 : 6;
        return c;
    });
}

// "peacock train": overlapping feathers, each an eye of navy, blue, teal,
// bronze and gold with green barbs fanning below; gaps between barbs open.
void peacock(Image& im) {
    im.set_palette({kMagentaHex, 0x0A0E2A, 0x1A3AA0, 0x1AA0A0, 0x2A6A3A, 0x6AB04A, 0xB08A2A,
                    0xF0D060, 0x5A3A1A});
    im.each([&](int x, int y) {
        for (int j = floor_div(y + 40, 64); j >= floor_div(y - 80, 64); --j) {
            const int off = (j & 1) * 32;
            const int i = floor_div(x - off + 32, 64);
            const int dx = x - (i * 64 + off), dy = y - j * 64;
            // The feather: an egg shape, narrow above the eye and long below.
            const int fy = dy < 0 ? dy * 40 / 26 : dy * 40 / 62;
            const int fr = ilen(dx * 40 / 34, fy);
            if (fr >= 40) continue;
            const int ey = dy < 0 ? dy * 10 / 8 : dy * 10 / 12;
            const int size = 90 + static_cast<int>(hash(static_cast<u32>(pmod(i, 16)),
                                                        static_cast<u32>(pmod(j, 16)), 413) %
                                                   25);
            const int e = ilen(dx * 2 + 1, ey * 2 + 1) * 50 / size;  // eye metric
            if (e < 5) return 1;
            if (e < 8) return 2;
            if (e < 11) return 3;
            if (e < 13) return 8;
            if (e < 16) return 6;
            if (e < 18) return 7;
            if (e < 22) return 5;
            // Below the eye the quill runs down with barbs in a herringbone;
            // around the eye the barbs radiate from it.
            int phase;
            if (dy > 16) {
                if (iabs(dx) <= 1) return 8;
                phase = pmod(dy * 2 + iabs(dx) * 3 / 2, 10);
            } else {
                phase = pmod(iatan2(dy * 2 + 1, dx * 2 + 1) * 48 * 10 / kTurn, 10);
            }
            if (phase < 3) return fr > 32 ? 6 : 5;
            if (phase < 5) return 4;
            return 0;
        }
        return 0;
    });
}

// "survey sheet": a contour map of imagined hills, tinted by height and
// hatched, every fifth contour heavy; alternate bands are cut away.
void topographic(Image& im) {
    im.set_palette({kMagentaHex, 0x2A1A0A, 0x6A4A2A, 0x3A6A3A, 0x7A9A4A, 0xC0B060, 0xD09050,
                    0xA86A4A, 0xF0ECE0});
    std::vector<int> band(static_cast<std::size_t>(kSize) * kSize);
    constexpr int kStep = 1600;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const int wx = (noise_px(x, y, 256, 441) - 32768) / 2,
                      wy = (noise_px(x, y, 256, 442) - 32768) / 2;
            band[Image::index(x, y)] = fbm(x * kQ + wx, y * kQ + wy, 256, 6, 443) / kStep;
        }
    auto at = [&](int x, int y) { return band[Image::index(x, y)]; };
    im.each([&](int x, int y) {
        const int k = at(x, y);
        const bool edge = at(x + 1, y) != k || at(x, y + 1) != k;
        const bool heavy = pmod(k, 5) == 0 && (edge || at(x - 1, y) != k || at(x, y - 1) != k);
        if (heavy) return 1;
        if (edge) return 2;
        if (pmod(k, 3) == 0) return 0;
        // Hypsometric tints, hatched on every other band.
        const int tint = std::clamp((k - 12) / 3, 0, 5);
        const int tints[6] = {3, 4, 5, 6, 7, 8};
        if (pmod(k, 3) == 2 && pmod(x + y, 4) == 0) return tint > 0 ? tints[tint - 1] : 2;
        // Survey marks on a grid across the solid bands.
        const int mx = pmod(x, 24) - 12, my = pmod(y, 24) - 12;
        if (pmod(k, 3) == 1 && ((mx == 0 && iabs(my) <= 2) || (my == 0 && iabs(mx) <= 2))) return 2;
        return tints[tint];
    });
}

// "gilded fans": rows of deco fans, ribbed and pierced, overlapping like
// roof tiles; black and gold with rows of teal.
void deco_fans(Image& im) {
    im.set_palette({kMagentaHex, 0x0A0A0E, 0x2A2A30, 0x6A5020, 0xB08A30, 0xE8C860, 0xFFF0B0,
                    0x1A4A4A, 0x3A8A80});
    constexpr int kW = 128, kRow = 64;
    constexpr int r = (kW / 2 + 8) * kQ;
    im.each([&](int x, int y) {
        const int px = x * kQ + kQ / 2, py = y * kQ + kQ / 2;
        for (int j = floor_div(y + r / kQ + 1, kRow); j >= floor_div(y - 2, kRow); --j) {
            const int off = (j & 1) * (kW / 2);
            const int i = floor_div(x - off + kW / 2, kW);
            const int dx = px - (i * kW + off) * kQ, dy = py - j * kRow * kQ;
            if (dy > 0) continue;
            const int d = ilen(dx, dy);
            if (d >= r) continue;
            const bool teal = pmod(j, 4) == 1;
            const int metal = teal ? 8 : 4, bright = teal ? 6 : 5, dark = teal ? 7 : 1;
            if (d < 10 * kQ) return d < 7 * kQ ? (dx + dy < 0 ? 6 : bright) : dark;
            const int a = iatan2(dy, dx);
            // Eight ribs across the half-circle.
            constexpr int seg = kTurn / 16;
            const int off_a = pmod(a, seg) - seg / 2;
            const int across =
                static_cast<int>((static_cast<i64>(d) * iabs(isin(iabs(off_a) - seg / 2))) >> 14);
            if (across < kQ + (d > 40 * kQ ? kQ / 2 : 0)) return dark;
            if (d > r - 4 * kQ) return d > r - 2 * kQ ? 1 : bright;
            if (d < 30 * kQ) {
                const int v = (d - 10 * kQ) * 65535 / (20 * kQ);
                return teal ? (dither(v, 2, x, y) != 0 ? 8 : 7) : ramp(3, 3, v, x, y);
            }
            if (d < 34 * kQ) return dark;
            // The pierced band: a gold ray down the middle of each segment.
            const int mid = static_cast<int>((static_cast<i64>(d) * iabs(isin(off_a))) >> 14);
            if (d < 54 * kQ) return mid < 2 * kQ ? (mid < kQ ? bright : metal) : 0;
            // A scalloped band to the rim.
            const int sc = iabs(off_a) * 12 * kQ / (seg / 2);
            if (d < r - 4 * kQ - sc / 2)
                return dither(44000 - iabs(off_a) * 60, 2, x, y) == 1 ? bright : metal;
            return 2;
        }
        return 0;
    });
}

// "frost flowers": six-armed snowflakes, plates and stars, on a window of
// frost; four colours only.
void snowflakes(Image& im) {
    im.set_palette({kMagentaHex, 0xFFFFFF, 0xA8D0F0, 0x4A7AB8});
    const int frost_at = [&] {
        std::vector<int> f;
        for (int y = 0; y < kSize; y += 4)
            for (int x = 0; x < kSize; x += 4) f.push_back(fbm_px(x, y, 128, 4, 451));
        return percentile(f, 520);
    }();
    im.each([&](int x, int y) {
        const int f = fbm_px(x, y, 128, 4, 451);
        if (f < frost_at) return 0;
        // Frost: feathery, denser towards the middle of each patch.
        const int fine = noise_px(x, y, 4, 452);
        const int v = (f - frost_at) * 6 + (fine - 32768);
        return v > 9000 ? (v > 26000 && (bayer4(x, y) & 3) == 0 ? 2 : 3)
                        : (bayer8(x, y) < 20 ? 3 : 0);
    });
    Rng rng(453);
    Stroker st;
    for (int k = 0; k < 260; ++k) {
        const int cx = rng.below(kSize) * kQ, cy = rng.below(kSize) * kQ;
        const int big = rng.chance(200);
        const int R = (big ? rng.range(34, 58) : rng.range(10, 30)) * kQ;
        const int w = R > 30 * kQ ? 2 * kQ : 3 * kQ / 2;
        const int turn = rng.below(kTurn / 6);
        // Branches: the same for every arm, mirrored on both sides.
        int pos[3], len[3];
        for (int b = 0; b < 3; ++b) {
            pos[b] = R * (300 + b * 230) / 1000;
            len[b] = R * rng.range(150, 420) / 1000;
        }
        auto ink = [&](const StrokePx& p) {
            im.at(p.x, p.y) = static_cast<u8>(iabs(p.s) < p.r / 2 ? 1 : 2);
        };
        for (int arm = 0; arm < 6; ++arm) {
            const int a = turn + arm * kTurn / 6;
            st.draw({Pt{cx, cy}, polar(cx, cy, R, a)}, w, w * 2 / 3, ink);
            for (int b = 0; b < 3; ++b) {
                const Pt base = polar(cx, cy, pos[b], a);
                for (int side = -1; side <= 1; side += 2)
                    st.draw({base, polar(base.x, base.y, len[b], a + side * kTurn / 6)}, w * 3 / 4,
                            w / 2, ink);
            }
        }
        if (big) {  // a hexagonal plate at the heart
            const int pr = R / 5;
            disc(cx, cy, pr, [&](int x, int y, int dx, int dy) {
                const int a = pmod(iatan2(dy, dx) - turn, kTurn / 6) - kTurn / 12;
                const int d = ilen(dx, dy) * icos(a) / kOne14;
                if (d > pr * 87 / 100) return;
                im.at(x, y) = static_cast<u8>(d > pr * 70 / 100 ? 1 : 2);
            });
        }
    }
    // Loose flakes and crystals of snow.
    for (int k = 0; k < 2500; ++k) {
        const int x = rng.below(kSize), y = rng.below(kSize);
        im.at(x, y) = 1;
        if (rng.chance(300)) {
            im.at(x + 1, y) = 2;
            im.at(x - 1, y) = 2;
            im.at(x, y + 1) = 2;
            im.at(x, y - 1) = 2;
        }
    }
}

// "star chart": gold stars, silver crescent moons and sparkles scattered
// across the open sky, some stars joined into constellations.
void stars_moons(Image& im) {
    im.set_palette(
        {kMagentaHex, 0x1A1430, 0x8A6A1A, 0xE0B030, 0xFFF0A0, 0xA0A8C0, 0xE8ECF8, 0xF08A30});
    im.fill(0);
    Rng rng(461);
    struct Star {
        int x, y;
    };
    std::vector<Star> stars;
    auto put = [&](int x, int y, int c) { im.at(x, y) = static_cast<u8>(c); };
    auto star = [&](int cx, int cy, int r, int turn, bool orange) {
        // A five-point star with straight edges: fold the pixel into the half
        // of a point it lies in and test it against that edge.
        const int rin = r * 2 / 5;
        const i64 tx = r, vx = static_cast<i64>(rin) * icos(410) >> 14,
                  vy = static_cast<i64>(rin) * isin(410) >> 14;
        disc(cx, cy, r, [&](int x, int y, int dx, int dy) {
            const int phi5 = pmod((iatan2(dy, dx) - turn) * 5 + kTurn / 2, kTurn) - kTurn / 2;
            const int phi = iabs(phi5) / 5;
            const int d = ilen(dx, dy);
            const i64 px = static_cast<i64>(d) * icos(phi) >> 14,
                      py = static_cast<i64>(d) * isin(phi) >> 14;
            const i64 cross = (vx - tx) * py - vy * (px - tx);
            if (cross < 0) return;
            const i64 len = std::max<i64>(1, ilen(vx - tx, vy));
            if (cross / len < 230) return put(x, y, 1);
            // Facets: each point's two halves catch the light differently.
            const int tip = turn + (iatan2(dy, dx) - turn + kTurn / 10) / (kTurn / 5) * (kTurn / 5);
            const bool lit = (phi5 < 0) == (isin(tip + kTurn / 8) > 0);
            put(x, y, orange ? (lit ? 4 : 7) : (d < r / 5 ? 4 : lit ? 3 : 2));
        });
    };
    auto moon = [&](int cx, int cy, int r, int turn) {
        const Pt cut = polar(cx, cy, r * 2 / 5, turn);
        disc(cx, cy, r, [&](int x, int y, int dx, int dy) {
            const int dc = ilen(x * kQ + kQ / 2 - cut.x, y * kQ + kQ / 2 - cut.y);
            if (dc < r * 9 / 10) return;
            const int d = ilen(dx, dy);
            if (d > r - 220 || dc < r * 9 / 10 + 220) return put(x, y, 1);
            // Craters.
            if (noise_px(x, y, 8, 462) > 44000) return put(x, y, 5);
            put(x, y, (dx * -6 + dy * -8) > 0 ? 6 : 5);
        });
    };
    auto sparkle = [&](int cx, int cy, int r) {
        for (int k = 0; k < 4; ++k)
            leaf(cx, cy, r, r / 6 + 64, k * kTurn / 4, LeafKind::Lance,
                 [&](int x, int y, int, int v, int w) { put(x, y, iabs(v) > w - 150 ? 5 : 6); });
    };
    // Random draws go into named values first: the order in which a call's
    // arguments are evaluated differs between compilers.
    for (int i = 0; i < 160; ++i) {
        const int x = rng.below(kSize), y = rng.below(kSize), r = rng.range(14, 38),
                  turn = rng.below(kTurn);
        moon(x * kQ, y * kQ, r * kQ, turn);
    }
    for (int i = 0; i < 1100; ++i) {
        const int x = rng.below(kSize), y = rng.below(kSize);
        const int r = (rng.chance(750) ? rng.range(7, 16) : rng.range(16, 34)) * kQ;
        const int turn = rng.below(kTurn);
        const bool orange = rng.chance(120);
        star(x * kQ, y * kQ, r, turn, orange);
        stars.push_back({x, y});
    }
    for (int i = 0; i < 260; ++i) {
        const int x = rng.below(kSize), y = rng.below(kSize), r = rng.range(8, 20);
        sparkle(x * kQ, y * kQ, r * kQ);
    }
    // Constellations: dotted lines to a near neighbour, drawn only in the sky.
    for (std::size_t i = 0; i < stars.size(); i += 3) {
        const Star& a = stars[i];
        const Star* best = nullptr;
        int best_d = INT_MAX;
        for (std::size_t j = 0; j < stars.size(); ++j) {
            if (j == i) continue;
            const int d = ilen(wrapd(stars[j].x - a.x), wrapd(stars[j].y - a.y));
            if (d > 20 && d < best_d) {
                best_d = d;
                best = &stars[j];
            }
        }
        if (best == nullptr || best_d > 120) continue;
        const int dx = wrapd(best->x - a.x), dy = wrapd(best->y - a.y);
        for (int t = 0; t <= best_d; t += 4) {
            const int x = a.x + dx * t / best_d, y = a.y + dy * t / best_d;
            if (im.get(x, y) == 0) put(x, y, 5);
        }
    }
}

// "northern lights": curtains of aurora at several heights, green at their
// lower hems rising into violet, rayed, over a dark starry sky.
void aurora(Image& im) {
    im.set_palette({0x03060E, 0x081428, 0x0E2440, 0x1A3858, 0x0E4A3A, 0x1A8A5A, 0x4AE08A, 0xB0FFC0,
                    0x3A1A6A, 0x8A3AC0, 0xA0B0D0, 0xFFFFFF});
    struct Curtain {
        int base, amp, waves, phase, height;
        u32 seed;
    };
    const Curtain curtains[5] = {{150, 46, 1, 300, 120, 471},
                                 {350, 30, 2, 1700, 90, 472},
                                 {560, 52, 1, 2900, 130, 473},
                                 {760, 36, 2, 800, 100, 474},
                                 {930, 40, 3, 2200, 110, 475}};
    im.each([&](int x, int y) {
        int green = 0, violet = 0;
        for (const Curtain& c : curtains) {
            // The hem wanders; rays are fine vertical striations along it.
            const int hem = c.base + c.amp * isin(x * c.waves * kTurn / kSize + c.phase) / kOne14 +
                            (noise(x * kQ, c.seed * 64 * kQ, 64, c.seed) - 32768) * 30 / 32768;
            const int t = wrapd(hem - y);  // height above the hem
            if (t < -6 || t > c.height) continue;
            const int ray =
                noise(x * kQ, 0, 8, c.seed + 10) / 2 + noise(x * kQ, 0, 2, c.seed + 20) / 4 + 16384;
            const int fall = t < 0 ? 65535 + t * 10000 : 65535 - t * 65535 / c.height;
            const int i = static_cast<int>(static_cast<i64>(fall) * ray / 65536);
            const int up = std::max(0, t) * 65535 / c.height;
            green = std::max(green, static_cast<int>(static_cast<i64>(i) * (65535 - up) / 65536));
            violet = std::max(violet, static_cast<int>(static_cast<i64>(i) * up / 65536));
        }
        // Where green and violet meet, the dither mixes them.
        const bool greener =
            static_cast<i64>(green) * 64 / std::max(1, green + violet) > bayer8(x + 3, y + 5);
        if (green > 9000 && greener) return 4 + dither((green - 9000) * 4 / 3, 4, x, y);
        // Violet tops thin out into the sky through the dither.
        if (violet > 12000) return 8 + dither((violet - 12000) * 4, 2, x, y);
        if (violet > 4000 && (violet - 4000) / 190 > bayer8(x, y)) return 8;
        const u32 h = hash(static_cast<u32>(x), static_cast<u32>(y), 476);
        if (green + violet < 4000) {
            if ((h & 1023) == 0) return 11;
            if ((h & 255) == 1) return 10;
        }
        const int sky = (fbm_px(x, y, 256, 3, 477) - 18000) * 3 / 2 + green / 2 + violet / 2;
        return dither(sky, 4, x, y);
    });
    // A few bright stars with glints.
    Rng rng(478);
    for (int k = 0; k < 40; ++k) {
        const int x = rng.below(kSize), y = rng.below(kSize);
        if (im.get(x, y) > 3) continue;
        for (int d = -3; d <= 3; ++d) {
            im.at(x + d, y) = static_cast<u8>(iabs(d) > 1 ? 10 : 11);
            im.at(x, y + d) = static_cast<u8>(iabs(d) > 1 ? 10 : 11);
        }
    }
}

// "molten plasma": interfering waves folded into a cycle of warm and cool
// bands, ordered dithering at every boundary.
void plasma(Image& im) {
    im.set_palette({0x1A0A3A, 0x3A0A6A, 0x6A1A8A, 0xA02A8A, 0xD04A6A, 0xF07A4A, 0xF8B040, 0xF8E080,
                    0xC0E0A0, 0x60C0B0, 0x2A80A0, 0x1A4A80, 0x1A2A5A});
    constexpr int n = 13;
    im.each([&](int x, int y) {
        const int warp = wave(x, y, 1, 2, 0) / 4;
        i64 v = wave(x, y, 3, 0, warp) + wave(x, y, 0, 2, 900) +
                wave(x, y, 2, 3, wave(x, y, 0, 1, 0) / 3) + wave(x, y, 5, -2, warp * 2) / 2;
        // v spans about -3.5..3.5 in Q14; fold into n bands, three cycles over.
        const i64 s = (v + 4 * kOne14) * n * 3 * 64 / (8 * kOne14);  // band position, 64ths
        const int band = static_cast<int>(s / 64), frac = static_cast<int>(s % 64);
        return pmod(band + (frac > bayer8(x, y) ? 1 : 0), n);
    });
}

// "verde antico": green marble broken into fragments, white veins with a
// pale halo winding through, a thread of gold.
void marble(Image& im) {
    im.set_palette({0x061A12, 0x0E2E20, 0x18442E, 0x245A3C, 0x36704C, 0x5E9474, 0xA4C8B0, 0xE4F0E8,
                    0xFFFFFF, 0xC8A040});
    const Cells cells = jittered_cells(8, 8, 800, 481);
    im.each([&](int x, int y) {
        const Cells::Hit h = cells.find(x, y);
        if (h.wall < kQ) return 0;  // the cracks between fragments
        const int tone = static_cast<int>(hash(static_cast<u32>(h.id), 482) % 12000) - 6000;
        const int turb = fbm_px(x, y, 128, 5, 483 + static_cast<u32>(h.id % 3));
        const int vein = isin((x * 2 + y * 3) * (kTurn / kSize) * 2 + turb / 6);
        const int vein2 = isin((x * 3 - y) * (kTurn / kSize) * 2 + fbm_px(x, y, 128, 4, 484) / 10);
        const int vein3 = isin((x + y * 4) * (kTurn / kSize) * 2 + fbm_px(x, y, 128, 5, 486) / 7);
        const int a = iabs(vein), b = iabs(vein2), c = iabs(vein3);
        if (a < 500) return a < 250 ? 8 : 7;
        if (a < 1400) return 6;
        if (a < 2600 && dither((2600 - a) * 40, 2, x, y) == 1) return 5;
        if (b < 420) return 9;
        if (c < 300) return 6;
        if (c < 700 && dither((700 - c) * 100, 2, x, y) == 1) return 5;
        const int mottle = fbm_px(x, y, 32, 4, 485) + tone;
        return dither(mottle - 10000, 5, x, y);
    });
}

// "great waves": rows of stylised breaking waves, striped with lines that
// follow each crest, white foam with curling claws and spray.
void ocean_waves(Image& im) {
    im.set_palette(
        {0x0A1A3A, 0x0E2E5A, 0x1A4A80, 0x2A6AA8, 0x4A90C8, 0x80B8E0, 0xC0E0F0, 0xFFFFFF, 0xF0E8D0});
    constexpr int kRow = 64, kPeriod = 128;
    // Height of row r's crest line at x: a long back rising ever faster to
    // the crest, then a steep front falling away to the right.
    auto crest = [&](int r, int x) {
        const int shift = (r & 1) * 64 + r * 13;
        const int t = pmod(x + shift, kPeriod);  // 0..127 within one wave
        int lift;
        if (t < 96) {
            lift = 26 * t * t / (96 * 96);
        } else {
            const int s = 32 - (t - 96);  // 32 at the crest .. 1
            lift = 26 * s * s / (32 * 32);
        }
        return r * kRow + 48 - lift;
    };
    im.each([&](int x, int y) {
        // The row whose crest is the last one above this pixel.
        int r = floor_div(y, kRow) + 1;
        while (crest(r, x) > y) --r;
        const int d = y - crest(r, x);
        const int below = crest(r + 1, x) - y;  // distance to the next crest down
        if (d < 2) return 7;
        if (d < 5) return (bayer4(x, y) & 1) != 0 ? 7 : 6;
        if (below < 6) return 0;  // shadow under the next wave's foam
        const int stripe = (d - 5) / 6;
        const int v = 5 - std::min(4, stripe / 2);
        if ((d - 5) % 6 == 0) return std::max(0, v - 2);  // the drawn lines
        return v - ((d - 5) % 6 < 3 && ((x + y) & 1) != 0 ? 1 : 0);
    });
    // Claws of foam curling off every crest, and spray.
    Rng rng(491);
    Stroker st;
    for (int r = 0; r < kSize / kRow; ++r) {
        for (int k = 0; k < kSize / kPeriod; ++k) {
            const int shift = (r & 1) * 64 + r * 13;
            const int tip = pmod(96 - shift, kPeriod) + k * kPeriod;
            const int ty = crest(r, tip);
            // The lip curls over the front, down and back in.
            const Pt c{(tip + 6) * kQ, (ty + 7) * kQ};
            std::vector<Pt> curl;
            for (int i = 0; i <= 30; ++i)
                curl.push_back(polar(c.x, c.y, (9 - 7 * i / 30) * kQ,
                                     -kTurn * 3 / 8 + kTurn * 9 / 10 * i / 30));
            st.draw(curl, 2 * kQ + 64, kQ / 2,
                    [&](const StrokePx& p) { im.at(p.x, p.y) = static_cast<u8>(p.s > 0 ? 8 : 7); });
            for (int s = 0; s < 14; ++s) {
                const int sx = tip + rng.range(-20, 10), sy = ty - rng.range(3, 14);
                const int rr = rng.range(1, 2);
                disc(sx * kQ, sy * kQ, rr * kQ, [&](int x, int y, int, int) { im.at(x, y) = 7; });
            }
        }
    }
}

// "deep field": a nebula of glowing gas in violet and teal, filaments and
// dark lanes, thick with stars. Dark, so it glows when added.
void nebula(Image& im) {
    im.set_palette({0x05050C, 0x0E0A24, 0x1E1048, 0x3A1A6A, 0x6A2A80, 0xA04A8A, 0x1A3A5A, 0x2A6A7A,
                    0x4AA0A0, 0x8A8AA0, 0xD0D8FF, 0xFFFFFF, 0xFFF0B0});
    im.each([&](int x, int y) {
        const int wx = (noise_px(x, y, 128, 501) - 32768) / 3,
                  wy = (noise_px(x, y, 128, 502) - 32768) / 3;
        const int gas = fbm(x * kQ + wx, y * kQ + wy, 256, 6, 503);
        // Filaments: ridges where a second field crosses its middle.
        const int fil = 65535 - iabs(fbm(x * kQ - wy, y * kQ + wx, 128, 5, 504) - 32768) * 2;
        const int teal = fbm_px(x, y, 256, 3, 505);
        const int glow = (gas - 31000) * 2 + (fil > 56000 ? (fil - 56000) * 3 : 0);
        const u32 h = hash(static_cast<u32>(x), static_cast<u32>(y), 506);
        if ((h & 4095) == 0) return 11;
        if ((h & 1023) == 1) return 10;
        if ((h & 255) == 2) return 9;
        if (glow < 0) return dither(glow + 30000, 2, x, y);
        // Teal gas fades in and out of the violet through the dither.
        if (std::clamp((teal - 31000) / 90, 0, 64) > bayer8(x + 2, y + 1))
            return glow > 24000 ? 6 + dither((glow - 24000) * 3 / 2, 3, x, y)
                                : dither(glow + 22000, 3, x, y);
        return 1 + dither(glow, 5, x, y);
    });
    // Bright stars with diffraction spikes.
    Rng rng(507);
    for (int k = 0; k < 70; ++k) {
        const int x = rng.below(kSize), y = rng.below(kSize), len = rng.range(3, 9);
        const int core = rng.chance(300) ? 12 : 11;
        for (int d = -len; d <= len; ++d) {
            const int c = iabs(d) <= 1 ? core : iabs(d) < len / 2 + 1 ? 10 : 9;
            im.at(x + d, y) = static_cast<u8>(c);
            im.at(x, y + d) = static_cast<u8>(c);
        }
        im.at(x + 1, y + 1) = im.at(x - 1, y - 1) = im.at(x + 1, y - 1) = im.at(x - 1, y + 1) = 10;
    }
}

}  // namespace artgen
