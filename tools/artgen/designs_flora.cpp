// Things that grow: meadows, vines, leaves, ferns, kelp, hedges.
#include <algorithm>

#include "generators.h"
#include "shapes.h"

namespace artgen {
namespace {

// A stem rising from (bx, by) with height h and a lean at the top (pixels),
// bending more towards the tip.
std::vector<Pt> stem(int bx, int by, int h, int lean, int n) {
    // The sideways offset goes with the square of t while the height goes with t itself, so
    // halfway up a stem has taken a quarter of its lean: with a lean of 16 it stands 4 pixels off.
    // Height is subtracted because y grows downwards.
    return path(n, [&](int i) {
        const i64 t = static_cast<i64>(i) * 65536 / n;
        return Pt{bx * kQ + static_cast<int>(lean * kQ * t / 65536 * t / 65536),
                  by * kQ - static_cast<int>(h * kQ * t / 65536)};
    });
}

// Takes a position along the stem in thousandths, 0 at the root and 1000 at the tip, and rounds
// down to a stored point. With 17 points, 300 gives index 4. The stem must not be empty, as size()
// - 1 would wrap round.
Pt stem_point(const std::vector<Pt>& s, int permille) {
    const std::size_t i = static_cast<std::size_t>(permille) * (s.size() - 1) / 1000;
    return s[i];
}

// Direction of a stem at a point, as an angle.
int stem_angle(const std::vector<Pt>& s, int permille) {
    // The index stops at the last but one point so that s[i + 1] exists; at 1000 the result is the
    // direction of the last segment. The stem needs at least two points.
    const std::size_t i =
        std::min(s.size() - 2, static_cast<std::size_t>(permille) * (s.size() - 1) / 1000);
    return iatan2(s[i + 1].y - s[i].y, s[i + 1].x - s[i].x);
}

// Light falls on the side of a leaf whose across-direction faces it.
bool lit_side(int a, int v) {
    // The light comes from the upper left, the direction (-6, -8) with y downwards. For a leaf
    // pointing right, +v points down the screen, the product is negative, and the side with v <= 0
    // is lit.
    const int nx = -isin(a), ny = icos(a);  // +v direction
    const bool plus_lit = nx * -6 + ny * -8 > 0;
    return (v > 0) == plus_lit;
}

}  // namespace

// "night mille-fleurs": a meadow at night seen as a tapestry field: grass
// tufts, daisies, bellflowers, pink stars and seed clocks, fireflies.
void night_meadow(Image& im) {
    im.set_palette({kMagentaHex, 0x080C1E, 0x123048, 0x1C5450, 0x2E8058, 0x6CB864, 0x2A1F4E,
                    0x6A4AA8, 0xB89AE8, 0xF0E6B0, 0xFFD66A, 0xE87AA0});
    im.fill(0);
    Rng rng(101);
    // Position, kind and a private seed. Details are drawn later from that seed, so changing how
    // many numbers one plant uses leaves the others as they were.
    struct Plant {
        int x, y, kind;
        u32 seed;
    };
    std::vector<Plant> plants;
    for (int i = 0; i < 2500; ++i) {
        // The steps give weights out of 100: 46 grass, 20 daisies, 11 bellflowers, 10 stars, 7
        // seed clocks and 6 fireflies.
        const int roll = rng.below(100);
        const int kind = roll < 46   ? 0
                         : roll < 66 ? 1
                         : roll < 77 ? 2
                         : roll < 87 ? 3
                         : roll < 94 ? 4
                                     : 5;
        // A braced list is evaluated from left to right, so x, y and the seed are drawn in a fixed
        // order. Passing them as ordinary function arguments would lose that.
        plants.push_back({rng.below(kSize), rng.below(kSize), kind, rng.next()});
    }
    // Plants rooted lower on the screen are painted later and so stand in front. The stable sort
    // keeps plants with the same y in the order they were made.
    std::stable_sort(plants.begin(), plants.end(),
                     [](const Plant& a, const Plant& b) { return a.y < b.y; });
    Stroker st;
    // Plants near a border reach past the image, so this relies on at() accepting coordinates
    // outside 0 to kSize - 1.
    auto put = [&](int x, int y, int c) { im.at(x, y) = static_cast<u8>(c); };
    auto green = [&](const StrokePx& p, int len) {
        // Brightness climbs from 14000 at the root to 46768 where along equals len. Callers pass
        // the blade's height as len, so a leaning blade, being longer than it is high, can end a
        // little above that.
        const int v =
            static_cast<int>(static_cast<i64>(p.along) * 65536 / std::max(1, len)) / 2 + 14000;
        put(p.x, p.y, ramp(2, 4, v, p.x, p.y));
    };
    // The base is in kQ units, but len and wid are in whole pixels and are scaled here.
    auto leaf_at = [&](Pt base, int len, int wid, int a) {
        leaf(base.x, base.y, len * kQ, wid * kQ, a, LeafKind::Lance,
             [&](int x, int y, int t, int v, int w) {
                 // The order of the tests sets what wins: the dark rim first, then the pale
                 // midrib, which starts a little way up from the base, then the shaded blade.
                 if (iabs(v) > w - 140) return put(x, y, 1);
                 if (iabs(v) < 100 && t > 8000) return put(x, y, 5);
                 put(x, y, ramp(2, 3, (lit_side(a, v) ? 40000 : 12000) + t / 4, x, y));
             });
    };
    for (const Plant& p : plants) {
        Rng r(p.seed);
        if (p.kind == 0) {  // a tuft of grass
            const int blades = r.range(5, 9);
            for (int b = 0; b < blades; ++b) {
                const int h = r.range(14, 42), lean = r.range(-16, 16);
                const std::vector<Pt> s = stem(p.x + r.range(-6, 6), p.y, h, lean, 10);
                st.draw(s, kQ + 60, kQ / 4, [&](const StrokePx& q) { green(q, h * kQ); });
            }
        } else if (p.kind == 1) {  // a daisy
            const int h = r.range(40, 90);
            const std::vector<Pt> s = stem(p.x, p.y, h, r.range(-24, 24), 16);
            st.draw(s, kQ * 5 / 8, kQ * 5 / 8, [&](const StrokePx& q) { put(q.x, q.y, 3); });
            // The two leaves leave the stem on opposite sides, a seventh of a turn off its local
            // direction.
            for (int k : {300, 560}) {
                const int a = stem_angle(s, k) + (k == 300 ? -kTurn / 7 : kTurn / 7);
                leaf_at(stem_point(s, k), r.range(14, 20), 3, a);
            }
            const Pt top = s.back();
            const int petals = r.range(10, 13), len = r.range(7, 10), turn = r.below(kTurn);
            for (int k = 0; k < petals; ++k) {
                // Multiplying before dividing keeps the petals evenly spread; a rounded step added
                // up would leave a wider gap at the end.
                const int a = turn + k * kTurn / petals;
                leaf(top.x, top.y, len * kQ, 2 * kQ + 64, a, LeafKind::Willow,
                     [&](int x, int y, int t, int v, int w) {
                         if (iabs(v) > w - 130 && t > 20000) return put(x, y, 8);
                         put(x, y, 9);
                     });
            }
            // The eye is painted after the petals to cover the place where their bases meet. Its
            // lower right part is stippled with the darker entry on alternate pixels.
            disc(top.x, top.y, 3 * kQ, [&](int x, int y, int dx, int dy) {
                put(x, y, (dx + dy > kQ && ((x ^ y) & 1) != 0) ? 7 : 10);
            });
        } else if (p.kind == 2) {  // bellflowers on an arching stem
            // One draw a statement where the order matters: the operands of an
            // expression may be evaluated in any order.
            const int h = r.range(50, 80), reach = r.range(20, 36),
                      lean = r.below(2) != 0 ? reach : -reach;
            const std::vector<Pt> s = stem(p.x, p.y, h, lean, 16);
            st.draw(s, kQ * 5 / 8, kQ / 2, [&](const StrokePx& q) { put(q.x, q.y, 3); });
            leaf_at(stem_point(s, 250), 18, 3, stem_angle(s, 250) - kTurn / 8);
            for (int k : {520, 720, 900}) {
                const Pt at = stem_point(s, k);
                // The integer division makes the bells longer towards the tip: 10, 11 and 12
                // pixels for 520, 720 and 900.
                const int len = (9 + k / 300) * kQ, half = len * 5 / 8;
                // A bell hanging from the stem: narrow at the top, flaring to a
                // mouth of three points.
                rotated(at.x, at.y + len / 2, len, kTurn / 4, [&](int x, int y, int u, int v) {
                    // Here t runs from 0 at the stem end to 256 at the mouth. The half width
                    // starts at half / 2, is five eighths of half at t = 128 and reaches half at
                    // 256, so most of the flare comes near the mouth.
                    const int t = std::clamp((u + len / 2) * 256 / len, 0, 256);
                    const int w = half * (128 + t * t / 512) / 256;
                    if (iabs(v) > w || u < -len / 2) return;
                    // The mouth is cut back by up to two pixels following the absolute sine. It is
                    // zero at v = 0 and at two thirds of half on either side, which leaves the
                    // three points there.
                    const int lip = len / 2 - iabs(isin(v * kTurn * 3 / 4 / std::max(1, half))) *
                                                  2 * kQ / kOne14;
                    if (u > lip) return;
                    if (u > lip - kQ) return put(x, y, 6);
                    put(x, y, ramp(7, 2, v < 0 ? 52000 : 14000, x, y));
                });
            }
        } else if (p.kind == 3) {  // pink five-point stars on branching stalks
            const int n = r.range(3, 5);
            for (int k = 0; k < n; ++k) {
                const int h = r.range(20, 46);
                const std::vector<Pt> s = stem(p.x, p.y, h, r.range(-20, 20), 10);
                st.draw(s, kQ / 2, kQ / 2, [&](const StrokePx& q) { put(q.x, q.y, 2); });
                const Pt top = s.back();
                const int rad = r.range(5, 7) * kQ, turn = r.below(kTurn);
                disc(top.x, top.y, rad, [&](int x, int y, int dx, int dy) {
                    // The absolute cosine of five halves of the angle peaks five times a turn, one
                    // peak for each point. Where the angle jumps by a whole turn, the argument
                    // moves by two and a half turns, which the absolute value hides, so no seam
                    // shows.
                    const int a = iatan2(dy, dx) - turn;
                    const int star = iabs(icos(a * 5 / 2));
                    const int d = ilen(dx, dy);
                    // The radius limit swings between 5000 parts of kOne14 in the notches and 5000
                    // + 11384 at the tips.
                    if (d > rad * (5000 + star * 11384 / kOne14) / kOne14) return;
                    put(x, y, d < rad / 3 ? 9 : d > rad * 3 / 4 ? 6 : 11);
                });
            }
        } else if (p.kind == 4) {  // a seed clock
            const int h = r.range(50, 84);
            const std::vector<Pt> s = stem(p.x, p.y, h, r.range(-10, 10), 16);
            st.draw(s, kQ / 2, kQ / 2, [&](const StrokePx& q) { put(q.x, q.y, 3); });
            const Pt top = s.back();
            for (int k = 0; k < 18; ++k) {
                // The spokes stand a eighteenth of a turn apart, with a small random shift so that
                // the clock does not look like a wheel.
                const int a = k * kTurn / 18 + r.range(-20, 20);
                const Pt tip = polar(top.x, top.y, 12 * kQ, a);
                st.draw({top, tip}, kQ / 3, kQ / 3, [&](const StrokePx& q) { put(q.x, q.y, 8); });
                disc(tip.x, tip.y, kQ, [&](int x, int y, int, int) { put(x, y, 9); });
            }
            // The core goes on last to hide where the eighteen spokes meet.
            disc(top.x, top.y, 2 * kQ, [&](int x, int y, int, int) { put(x, y, 7); });
        } else {  // fireflies
            const int n = r.range(3, 6);
            for (int k = 0; k < n; ++k) {
                const int fx = p.x + r.range(-30, 30), fy = p.y - r.range(10, 60);
                // Two crossing arms of five pixels, with dim ends and bright middles. Both arms
                // write the centre pixel, so the yellow core has to be put there after the loop.
                for (int d = -2; d <= 2; ++d) {
                    put(fx + d, fy, iabs(d) == 2 ? 3 : 9);
                    put(fx, fy + d, iabs(d) == 2 ? 3 : 9);
                }
                put(fx, fy, 10);
            }
        }
    }
}

// "fallen leaves": a drift of autumn leaves, oval, maple, oak and willow,
// in reds, oranges, yellows and browns with the odd green one.
void autumn_leaves(Image& im) {
    im.set_palette({kMagentaHex, 0x2A0E08, 0x6A1A10, 0xA82C16, 0xD85A1C, 0xF0922A, 0xF8C848,
                    0xFFF0A0, 0x4A2A14, 0x7E5226, 0x4E6A22, 0x8AA03A});
    im.fill(0);
    // Each family is a dark, middle and light entry.
    const int fam[5][3] = {{2, 3, 4}, {3, 4, 5}, {5, 6, 7}, {8, 9, 5}, {10, 11, 6}};
    Rng rng(202);
    Stroker st;
    auto put = [&](int x, int y, int c) { im.at(x, y) = static_cast<u8>(c); };
    for (int i = 0; i < 1800; ++i) {
        const int x = rng.below(kSize), y = rng.below(kSize), a = rng.below(kTurn);
        const int len = (rng.chance(700) ? rng.range(24, 46) : rng.range(46, 76)) * kQ;
        // Colours drift across the drift: a slow field picks the family.
        const int field = fbm_px(x, y, 256, 3, 203);
        // The slow field alone yields families 0 to 3. The two draws after it can override the
        // choice, the last one winning, and they are the way the green family 4 gets in.
        int f = field < 24000 ? 0 : field < 33000 ? 1 : field < 41000 ? 2 : 3;
        if (rng.chance(180)) f = rng.below(5);
        if (rng.chance(60)) f = 4;
        const int* c = fam[f];
        const int shape = rng.below(100);
        // Dithers between three levels, one for each entry of a family row, so the level count and
        // the width of fam must agree.
        auto shade = [&](int xx, int yy, int v) { put(xx, yy, c[dither(v, 3, xx, yy)]); };
        if (shape < 25) {
            // For a maple, len is the full span and r half of it. The stalk starts at the centre
            // and runs against the leaf's direction; it is drawn first so that the blade covers
            // its inner end.
            const int r = len / 2;
            const Pt centre{x * kQ, y * kQ};
            st.draw({centre, polar(centre.x, centre.y, r * 5 / 4, a + kTurn / 2)}, kQ / 2, kQ / 3,
                    [&](const StrokePx& q) { put(q.x, q.y, fam[f][0]); });
            palmate(centre.x, centre.y, r, a, 6000,
                    [&](int xx, int yy, int dx, int dy, int vein, bool edge) {
                        if (edge) return put(xx, yy, 1);
                        const int d = ilen(dx, dy);
                        // Veins take the light entry except within a pixel of the centre, where
                        // they all run together.
                        if (vein < 5000 && d > kQ) return put(xx, yy, c[2]);
                        // The half of the leaf lying towards the upper left of its centre is the
                        // lit one, at about 42000 against 22000 before the grain is added.
                        const int side = (dx * -6 + dy * -8) > 0 ? 12000 : -8000;
                        shade(xx, yy,
                              30000 + side +
                                  (noise_px(xx, yy, 4, 204 + static_cast<u32>(i)) - 32768) / 5);
                    });
            // Outline: pixels of the leaf next to a hole.
            continue;
        }
        // Of 100 shapes, 25 are maples handled above, 35 are ovate, 22 oak and 18 willow.
        const LeafKind kind = shape < 60   ? LeafKind::Ovate
                              : shape < 82 ? LeafKind::Oak
                                           : LeafKind::Willow;
        const int wid = kind == LeafKind::Willow ? len / 7
                        : kind == LeafKind::Oak  ? len / 4
                                                 : len * 3 / 10;
        const Pt base{x * kQ, y * kQ};
        st.draw({base, polar(base.x, base.y, len / 5, a + kTurn / 2)}, kQ / 2, kQ / 3,
                [&](const StrokePx& q) { put(q.x, q.y, fam[f][0]); });
        // The second test runs for family 3 alone, so the random sequence advances there and not
        // for other leaves. Changing how families are chosen therefore shifts every leaf that
        // follows.
        const bool spotted = f == 3 && rng.chance(500);
        leaf(base.x, base.y, len, wid, a, kind, [&](int xx, int yy, int t, int v, int w) {
            if (iabs(v) > w - 200) return put(xx, yy, 1);
            // The fraction t turned back into whole pixels along the leaf: t = 32768 on a 40 pixel
            // leaf gives 20.
            const int u = static_cast<int>(static_cast<i64>(t) * len / 65536 / kQ);
            if (iabs(v) < 110) return put(xx, yy, f == 2 ? c[0] : c[2]);
            // Side veins lie 7 pixels apart and slant towards the tip, moving 1.5 pixels along for
            // each pixel across. At u = 10, two pixels off the midrib, 10 - 3 = 7 falls on a vein.
            // They stop two pixels short of the edge, and near the base the difference goes
            // negative, hence pmod.
            if (pmod(u - iabs(v) * 3 / (2 * kQ), 7) == 0 && iabs(v) < w - 2 * kQ)
                return put(xx, yy, f == 2 ? c[0] : c[2]);
            int val = lit_side(a, v) ? 44000 : 20000;
            val += (noise_px(xx, yy, 4, 205 + static_cast<u32>(i)) - 32768) / 5 -
                   (t > 50000 ? 6000 : 0);
            if (spotted && noise_px(xx, yy, 4, 206 + static_cast<u32>(i)) > 46000)
                return put(xx, yy, 1);
            shade(xx, yy, val);
        });
    }
    // Outline the maples and close every leaf against the holes.
    std::vector<u8> src = im.px;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Holes stay holes, and pixels that are already outline need no work.
            if (src[Image::index(x, y)] == 0 || src[Image::index(x, y)] == 1) continue;
            // Just the right and lower neighbours are tested, so this adds a line on those sides
            // of a leaf. In the last column and row the neighbour is at kSize, which index() has
            // to accept.
            if (src[Image::index(x + 1, y)] == 0 || src[Image::index(x, y + 1)] == 0)
                im.at(x, y) = 1;
        }
}

// "green man's border": an inhabited vine scroll. Rows of a waving stem;
// under every crest and over every trough a branch curls into a spiral
// around a cream flower or a bunch of red berries, leaves all along.
void vine_scroll(Image& im) {
    im.set_palette({kMagentaHex, 0x0E2A12, 0x1E5A22, 0x3A8A2E, 0x7AB83A, 0xC8E070, 0xF0E0A0,
                    0xE8A020, 0xB02A3A, 0xFFF8D8, 0xF06A6A});
    im.fill(0);
    Stroker st;
    auto put = [&](int x, int y, int c) { im.at(x, y) = static_cast<u8>(c); };
    // Within 170 units of the edge the stroke is outline; inside that it is shaded as a round
    // tube. The fine vine, the spirals and the main stem share this ink.
    auto vine_ink = [&](const StrokePx& p) {
        if (iabs(p.s) > p.r - 170) return put(p.x, p.y, 1);
        put(p.x, p.y, ramp(2, 4, tube(p.s, p.r, p.nx, p.ny), p.x, p.y));
    };
    // Unlike the leaf helper of the meadow, this one takes len and wid already in kQ units.
    auto green_leaf = [&](Pt base, int len, int wid, int a) {
        leaf(base.x, base.y, len, wid, a, LeafKind::Ovate, [&](int x, int y, int t, int v, int w) {
            // Serrated: the edge steps in every few pixels.
            const int u = static_cast<int>(static_cast<i64>(t) * len / 65536 / kQ);
            // On every fourth pixel along the leaf the dark rim grows from 190 to 390 units, which
            // bites the teeth into the edge.
            if (iabs(v) > w - 190 - (pmod(u, 4) == 0 ? 200 : 0)) return put(x, y, 1);
            if (iabs(v) < 110 && t < 58000) return put(x, y, 5);
            if (pmod(u - iabs(v) / kQ, 5) == 0 && iabs(v) < w - kQ)
                return put(x, y, lit_side(a, v) ? 5 : 2);
            put(x, y, ramp(2, 3, (lit_side(a, v) ? 46000 : 14000) + t / 5, x, y));
        });
    };
    auto flower = [&](Pt c, int r, int turn) {
        for (int k = 0; k < 6; ++k)
            leaf(c.x, c.y, r, r * 2 / 5, turn + k * kTurn / 6, LeafKind::Ovate,
                 [&](int x, int y, int t, int v, int w) {
                     put(x, y, iabs(v) > w - 170 ? 7 : (t < 34000 ? 9 : 6));
                 });
        disc(c.x, c.y, r / 3,
             [&](int x, int y, int dx, int dy) { put(x, y, (dx + dy < 0) ? 9 : 7); });
    };
    auto berries = [&](Pt c) {
        // Offsets in pixels from the centre of the bunch. The x values are stretched by 6/5 when
        // used, so -5 becomes -6.
        const int offs[7][2] = {{0, -9}, {-5, -3}, {5, -3}, {0, 2}, {-5, 7}, {5, 7}, {0, 12}};
        for (const auto& o : offs) {
            disc(c.x + o[0] * kQ * 6 / 5, c.y + o[1] * kQ, 5 * kQ,
                 [&](int x, int y, int dx, int dy) {
                     // Each berry has a dark rim and a highlight, a small circle of radius 1.5
                     // pixels centred two pixels up and left of the middle.
                     const int d = ilen(dx, dy);
                     put(x, y,
                         d > 5 * kQ - 200                              ? 1
                         : ilen(dx + 2 * kQ, dy + 2 * kQ) < 3 * kQ / 2 ? 10
                                                                       : 8);
                 });
        }
    };
    // The period has to divide kSize, or the stem would not meet itself where the left and right
    // borders join.
    constexpr int kAmp = 34, kPeriod = 256;
    for (int row = 0; row < kSize / 128; ++row) {
        // After four rows the shift is a whole period again, so the number of rows must be a
        // multiple of four for the scroll to carry on across the bottom border.
        const int phase = row * 64;  // pixels; each row shifted a quarter wave
        // Height of the stem's centre line in kQ units for an x in pixels. Row 0 swings 34 pixels
        // about 64, between 30 and 98.
        auto yc = [&](int x) {
            return (row * 128 + 64) * kQ +
                   static_cast<int>(static_cast<i64>(kAmp) * kQ *
                                    isin((x + phase) * kTurn / kPeriod) / kOne14);
        };
        // The slope is taken over four pixels, two each way, which is why the run is 4 * kQ.
        auto tangent = [&](int x) { return iatan2(yc(x + 2) - yc(x - 2), 4 * kQ); };
        // Here k counts half periods: even values are troughs, odd ones crests, and k / 2 is the
        // period they lie in.
        for (int k = 0; k < kSize / kPeriod * 2; ++k) {
            // Crest (the stem's lowest y... its highest point on screen) or trough.
            const bool crest = (k & 1) != 0;
            // A crest lies at three quarters of the wave, where the sine is -1 and y is smallest.
            // Row 1 has phase 64, which puts its first crest at 192 - 64 = 128 and its first
            // trough at 0. For later rows the difference turns negative and pmod brings it back.
            const int xc =
                pmod((crest ? kPeriod * 3 / 4 : kPeriod / 4) - phase, kPeriod) + (k / 2) * kPeriod;
            const int side = crest ? 1 : -1;  // the spiral hangs below a crest
            const Pt c{xc * kQ, yc(xc) + side * 42 * kQ};
            // The branch leaves the stem 40 pixels to the right of the crest or trough, and its
            // angle from the spiral's centre is where the coil begins.
            const Pt from{(xc + 40) * kQ, yc(xc + 40)};
            const int a0 = iatan2(from.y - c.y, from.x - c.x);
            const int sweep = crest ? -kTurn * 13 / 10 : kTurn * 13 / 10;
            std::vector<Pt> coil{from};
            // The coil winds 1.3 turns while its radius shrinks from 22 to 7 pixels. Troughs wind
            // the opposite way to crests.
            for (int i = 0; i <= 60; ++i)
                coil.push_back(polar(c.x, c.y, (22 - 15 * i / 60) * kQ, a0 + sweep * i / 60));
            // Five leaves, from 21 down to 13 pixels long, point outwards from the spiral. They
            // come before the coil stroke, which then covers their bases.
            for (int i = 6; i < 50; i += 10) {
                const Pt b = coil[static_cast<std::size_t>(i)];
                const int out = iatan2(b.y - c.y, b.x - c.x);
                green_leaf(b, (22 - i / 5) * kQ, 8 * kQ, out + (crest ? -kTurn / 10 : kTurn / 10));
            }
            st.draw(coil, 2 * kQ + 64, kQ + 64, vine_ink);
            // The crest and the trough of one period get different fillings, and the choice flips
            // with each period and each row. In row 0 the first trough has a flower and the first
            // crest berries.
            if (((k / 2 + row) & 1) == (crest ? 1 : 0))
                flower(c, 17 * kQ, k * 311 + row * 97);
            else
                berries(c);
        }
        // A fine vine half way to the next row.
        auto yf = [&](int x) {
            return (row * 128 + 128) * kQ +
                   static_cast<int>(static_cast<i64>(8) * kQ * isin((x + phase * 2) * kTurn / 128) /
                                    kOne14);
        };
        // The leaves alternate up and down. Both kinds lean a twelfth of a turn off the vertical
        // towards the right, so they follow the vine's direction.
        for (int x = 6; x < kSize; x += 12) {
            const int side = ((x / 12) & 1) != 0 ? 1 : -1;
            green_leaf(Pt{x * kQ, yf(x)}, 19 * kQ, 7 * kQ,
                       side * kTurn / 4 + (side > 0 ? -kTurn / 12 : kTurn / 12));
        }
        // The points start 8 pixels left of the image and end beyond its right border, so the
        // blunt ends of the stroke do not leave a gap at the join.
        st.draw(path(kSize / 4 + 4,
                     [&](int i) {
                         return Pt{(i * 4 - 8) * kQ, yf(i * 4 - 8)};
                     }),
                kQ + 60, kQ + 60, vine_ink);
        // The large leaves alternate sides at 3/20 of a turn from the stem's tangent. They are
        // placed before the main stem, which hides their bases.
        for (int x = 8; x < kSize; x += 16) {
            const int side = ((x / 16) & 1) != 0 ? 1 : -1;
            const Pt b{x * kQ, yc(x)};
            green_leaf(b, 34 * kQ, 13 * kQ, tangent(x) + side * kTurn * 3 / 20);
        }
        std::vector<Pt> main = path(kSize / 4 + 4, [&](int i) {
            return Pt{(i * 4 - 8) * kQ, yc(i * 4 - 8)};
        });
        st.draw(main, 3 * kQ, 3 * kQ, vine_ink);
    }
}

// "hedge maze": a box-hedge labyrinth on the torus, with round clearings
// holding flower beds; the paths are holes.
void maze_garden(Image& im) {
    im.set_palette(
        {kMagentaHex, 0x0A1E0E, 0x17401A, 0x2A6A24, 0x4A9A30, 0x8AC84A, 0xF0F0D0, 0xE07AA0});
    // The pixel loop finds a cell as x >> 4, so kSize must be 16 * n: a larger image would index
    // past the wall arrays, and a smaller one would not join at its borders.
    constexpr int n = 64;  // cells across; each cell is 16 pixels: 8 path, 8 hedge
    // Each passage is stored once, with the cell on its west or north side: open_e leads to the
    // eastern neighbour, open_s to the southern one.
    std::vector<u8> open_e(n * n, 0), open_s(n * n, 0), seen(n * n, 0);
    Rng rng(303);
    std::vector<int> stack{0};
    seen[0] = 1;
    // A depth-first walk from cell 0. Cells are marked when pushed, so each enters the stack once
    // and the passages form a tree that reaches them all. The explicit stack avoids a recursion
    // that could go thousands of calls deep.
    while (!stack.empty()) {
        const int c = stack.back();
        const int cx = c % n, cy = c / n;
        int options[4], count = 0;
        // East, west, south and north, wrapped round the torus. The tests on k below depend on
        // this order.
        const int nb[4] = {cy * n + (cx + 1) % n, cy * n + (cx + n - 1) % n,
                           ((cy + 1) % n) * n + cx, ((cy + n - 1) % n) * n + cx};
        for (int k = 0; k < 4; ++k)
            if (seen[static_cast<std::size_t>(nb[k])] == 0) options[count++] = k;
        if (count == 0) {
            stack.pop_back();
            continue;
        }
        const int k = options[rng.below(count)];
        const int m = nb[k];
        if (k == 0) open_e[static_cast<std::size_t>(c)] = 1;
        // A step west opens the east side of the cell it arrives in, because that cell owns the
        // passage. A step north works likewise with open_s.
        if (k == 1) open_e[static_cast<std::size_t>(m)] = 1;
        if (k == 2) open_s[static_cast<std::size_t>(c)] = 1;
        if (k == 3) open_s[static_cast<std::size_t>(m)] = 1;
        seen[static_cast<std::size_t>(m)] = 1;
        stack.push_back(m);
    }
    // A few extra openings make loops, as real garden mazes have.
    for (int i = 0; i < 300; ++i) {
        // The draw may hit a passage that is already open, so 300 is an upper limit on the loops
        // added.
        const int c = rng.below(n * n);
        (rng.below(2) != 0 ? open_e : open_s)[static_cast<std::size_t>(c)] = 1;
    }
    struct Clearing {
        int x, y, r;
    };
    std::vector<Clearing> clearings;
    for (int i = 0; i < 7; ++i)
        clearings.push_back({rng.below(kSize), rng.below(kSize), rng.range(30, 46)});
    // 1 path, 0 hedge, 2 flower bed.
    std::vector<u8> kind(static_cast<std::size_t>(kSize) * kSize, 0);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Blocks are 8 pixels, two to a cell. The even block is the hedge strip on the cell's
            // west or north side, the odd one its floor. At x = 32 the block is 4, the strip of
            // cell 2, so the passage to look up belongs to cell 1. Where both are even, a corner
            // post stays.
            const int bx = x >> 3, by = y >> 3;
            const int cx = bx >> 1, cy = by >> 1;
            const bool odd_x = (bx & 1) != 0, odd_y = (by & 1) != 0;
            bool path = false;
            if (odd_x && odd_y)
                path = true;
            else if (!odd_x && odd_y)
                path = open_e[static_cast<std::size_t>(cy * n + (cx + n - 1) % n)] != 0;
            else if (odd_x && !odd_y)
                path = open_s[static_cast<std::size_t>(((cy + n - 1) % n) * n + cx)] != 0;
            u8 k = path ? 1 : 0;
            for (const Clearing& c : clearings) {
                const int d = ilen(wrapd(x - c.x), wrapd(y - c.y));
                // From the centre outwards: a bed of 13 pixels, a hedge ring of 4, then path.
                // Where two clearings overlap, the later one in the list decides.
                if (d < c.r) k = d < 13 ? 2 : d < 17 ? 0 : 1;
            }
            kind[Image::index(x, y)] = k;
        }
    // The kinds are settled for the whole image before any colour is chosen, because the shading
    // looks up to two pixels away, across the borders as well.
    auto kind_at = [&](int x, int y) { return kind[Image::index(x, y)]; };
    im.each([&](int x, int y) {
        const int k = kind_at(x, y);
        if (k == 1) {
            // Paths hold the hedges' shadow for a couple of pixels.
            if (kind_at(x - 1, y - 2) != 1 || kind_at(x - 2, y - 1) != 1) return 1;
            return 0;
        }
        if (k == 2) {  // flower bed: pink and white blooms on dark green
            // Halving the coordinates gives blooms of two by two pixels. Of eight hash values one
            // is white, two are pink and five stay green.
            const u32 h = hash(static_cast<u32>(x >> 1), static_cast<u32>(y >> 1), 304);
            return (h & 7) == 0 ? 6 : (h & 7) < 3 ? 7 : 3;
        }
        int v = 30000 + (noise_px(x, y, 4, 305) - 32768) / 2 + (noise_px(x, y, 2, 306) - 32768) / 3;
        // Clipped hedge tops catch the light on their upper edges.
        if (kind_at(x, y - 1) == 1 || kind_at(x, y - 2) == 1) v += 22000;
        if (kind_at(x - 1, y) == 1) v += 10000;
        if (kind_at(x, y + 1) == 1 || kind_at(x + 1, y) == 1) v -= 22000;
        // About one hedge pixel in 600 becomes a pale fleck.
        if ((hash(static_cast<u32>(x), static_cast<u32>(y), 307) % 600) == 0) return 6;
        return ramp(1, 5, v, x, y);
    });
}

// "kelp forest": tall swaying kelp with gas bladders in green water,
// shafts of light from above, schools of silver fish.
void kelp_forest(Image& im) {
    im.set_palette({0x03101E, 0x06223A, 0x0C3A58, 0x185A74, 0x3A8A94, 0x0E1E08, 0x2A4A10, 0x54781C,
                    0x90A830, 0xC8A032, 0xA8C8CC, 0xE8F4F0, 0x5A7A88});
    // Fills the whole image, so entry 0 is the darkest water here and not a hole.
    im.each([&](int x, int y) {
        int v = fbm_px(x, y, 256, 3, 401) / 2 + 8000;
        // Light shafts slanting down from the left.
        const int shaft = isin((x * 2 + y) * kTurn / 512 + noise_px(x, y, 128, 402) / 16);
        if (shaft > 9000) v += (shaft - 9000) * 2;
        v += (noise_px(x, y, 2, 403) - 32768) / 10;
        return dither(v, 5, x, y);
    });
    Rng rng(404);
    Stroker st;
    auto put = [&](int x, int y, int c) { im.at(x, y) = static_cast<u8>(c); };
    // Fish first, so the kelp sways in front of some of them.
    for (int school = 0; school < 9; ++school) {
        // The direction is drawn once for a school, so its fish all swim the same way.
        const int sx = rng.below(kSize), sy = rng.below(kSize), dir = rng.below(2) != 0 ? 1 : -1;
        for (int f = 0; f < 14; ++f) {
            const int fx = sx + rng.range(-50, 50), fy = sy + rng.range(-30, 30),
                      len = rng.range(8, 12);
            for (int dy = -len / 2; dy <= len / 2; ++dy)
                for (int dx = -len; dx <= len + len / 2; ++dx) {
                    // The fish is worked out with its head at negative dx, and dir mirrors just
                    // the place where it is drawn. Body, tail and eye tests therefore use dx, not
                    // bx.
                    const int bx = dx * dir;
                    // An ellipse three times as long as it is high: with len 12 it reaches 12
                    // pixels along and 4 up or down.
                    const bool body = dx * dx * 100 + dy * dy * 900 <= 100 * len * len;
                    // The tail widens backwards: with len 12 it is 1 pixel to each side of the
                    // middle at dx = 11 and 5 at dx = 18.
                    const bool tail =
                        dx > len - 2 && iabs(dy) <= (dx - len + 2) / 2 + 1 && dx <= len + len / 2;
                    if (!body && !tail) continue;
                    const int px = fx + bx, py = fy + dy;
                    if (dx == -len + 3 && dy == -1)
                        put(px, py, 0);
                    else
                        put(px, py, tail ? 12 : dy < 0 ? 11 : dy == 0 ? 10 : 12);
                }
        }
    }
    for (int k = 0; k < 30; ++k) {
        const int x0 = rng.below(kSize), amp = rng.range(8, 26), waves = rng.range(1, 2),
                  ph = rng.below(kTurn);
        auto xs = [&](int y) {
            // A whole number of waves fits the image's height, so a stalk leaving at the bottom
            // meets itself at the top.
            return x0 * kQ + amp * kQ * isin(y * waves * kTurn / kSize + ph) / kOne14;
        };
        std::vector<Pt> stalk = path(kSize / 8 + 2, [&](int i) {
            return Pt{xs(i * 8 - 8), (i * 8 - 8) * kQ};
        });
        for (int y = rng.below(24); y < kSize; y += rng.range(18, 30)) {
            const int side = rng.below(2) != 0 ? 1 : -1;
            const int len = rng.range(44, 84), wid = rng.range(6, 9) * kQ;
            // Straight up is -kTurn / 4, and the blade leans between a fourteenth and an eighth of
            // a turn to its side.
            const int a = -kTurn / 4 + side * rng.range(kTurn / 14, kTurn / 8);
            const Pt base{xs(y), y * kQ};
            const int wig = rng.below(kTurn);
            // A blade: a ribbon that waves as it rises, ruffled at its edges.
            std::vector<Pt> blade;
            for (int i = 0; i <= 16; ++i) {
                const int t = len * i / 16;
                const Pt along = polar(base.x, base.y, t * kQ, a);
                // The factor i / 16 makes the sway grow from nothing at the base, which stays on
                // the stalk, to as much as 3 pixels at the tip. The next lines apply it across the
                // blade's direction.
                const int sway = 3 * kQ * isin(wig + i * kTurn / 6) / kOne14 * i / 16;
                blade.push_back(
                    Pt{along.x + sway * -isin(a) / kOne14, along.y + sway * icos(a) / kOne14});
            }
            // The stroke is laid down at full width, and the ink then leaves out what lies beyond
            // the blade's outline.
            st.draw(blade, wid, wid, [&](const StrokePx& p) {
                // Broadest past the middle, ruffled all along.
                const int t = static_cast<int>(static_cast<i64>(p.along) * 65536 / (len * kQ));
                const int shape = std::min(65536, leaf_profile(LeafKind::Ovate, 65536 - t) * 5 / 4);
                // The width factor swings between a half and one every 7 pixels along the blade.
                const int ruffle = kOne14 * 3 / 4 + isin(p.along * kTurn / (7 * kQ)) / 4;
                const int edge =
                    static_cast<int>(static_cast<i64>(p.r) * shape / 65536 * ruffle / kOne14);
                if (iabs(p.s) > edge) return;
                if (iabs(p.s) > edge - 200) return put(p.x, p.y, 5);
                if (iabs(p.s) < 120) return put(p.x, p.y, 8);  // the midrib
                const int val = (p.s * side > 0 ? 42000 : 18000) +
                                (noise_px(p.x, p.y, 4, 405) - 32768) / 4 - p.along * 8;
                put(p.x, p.y, ramp(6, 3, val, p.x, p.y));
            });
            // The gas bladder sits at the foot of the blade, and the stalk, drawn after the loop,
            // overlaps its inner side.
            disc(base.x + side * 3 * kQ, base.y - 2 * kQ, 3 * kQ,
                 [&](int x, int y2, int dx, int dy) {
                     put(x, y2, dx + dy < -kQ ? 11 : ilen(dx, dy) > 2 * kQ ? 5 : 9);
                 });
        }
        st.draw(stalk, 3 * kQ / 2, 3 * kQ / 2, [&](const StrokePx& p) {
            put(p.x, p.y,
                iabs(p.s) > p.r - 150 ? 5 : ramp(6, 2, tube(p.s, p.r, p.nx, p.ny), p.x, p.y));
        });
    }
    // Rising bubbles.
    for (int b = 0; b < 40; ++b) {
        const int bx = rng.below(kSize), by = rng.below(kSize);
        // Six bubbles go up in a chain 14 pixels apart, wandering at most 3 pixels to either side.
        for (int k = 0; k < 6; ++k) {
            const int r = rng.range(1, 3);
            const int cx = bx + isin(k * 700) * 3 / kOne14, cy = by - k * 14;
            disc(cx * kQ, cy * kQ, r * kQ + 100, [&](int x, int y, int dx, int dy) {
                put(x, y, ilen(dx, dy) > r * kQ - 100 ? 10 : (dx < 0 && dy < 0 ? 11 : 3));
            });
        }
    }
}

// "fern bank": fronds of fern thrown across each other, green and the odd
// russet dead one, with fiddleheads uncurling.
void fern_fronds(Image& im) {
    im.set_palette({kMagentaHex, 0x0A1E0A, 0x1A4A1A, 0x2E7A2A, 0x5AAA3A, 0xA0D86A, 0x5A3A14,
                    0x9A6A2A, 0xD0A050});
    im.fill(0);
    Rng rng(505);
    Stroker st;
    auto put = [&](int x, int y, int c) { im.at(x, y) = static_cast<u8>(c); };
    for (int i = 0; i < 330; ++i) {
        const bool dead = rng.chance(160);
        // Dead fronds shade over entries 6 to 8, live ones over 2 to 5.
        const int first = dead ? 6 : 2, levels = dead ? 3 : 4;
        const int x = rng.below(kSize), y = rng.below(kSize);
        int a = rng.below(kTurn);
        const int bend = rng.range(-10, 10), len = rng.range(70, 190);
        if (rng.chance(90)) {  // a fiddlehead
            const Pt c{x * kQ, y * kQ};
            std::vector<Pt> coil;
            for (int k = 0; k <= 40; ++k)
                coil.push_back(
                    polar(c.x, c.y, (14 - 12 * k / 40) * kQ, a + kTurn * 3 / 2 * k / 40));
            // The stalk starts at the point where the coil starts, 14 pixels from the centre at
            // angle a. It is drawn first, so the coil covers the join.
            std::vector<Pt> stalk{polar(c.x, c.y, 14 * kQ, a),
                                  polar(c.x, c.y, 50 * kQ, a - kTurn / 8)};
            st.draw(stalk, 2 * kQ, 3 * kQ / 2, [&](const StrokePx& p) {
                put(p.x, p.y, ramp(2, 3, tube(p.s, p.r, p.nx, p.ny), p.x, p.y));
            });
            st.draw(coil, 3 * kQ, 2 * kQ, [&](const StrokePx& p) {
                put(p.x, p.y,
                    iabs(p.s) > p.r - 170 ? 1 : ramp(2, 4, tube(p.s, p.r, p.nx, p.ny), p.x, p.y));
            });
            continue;
        }
        // The rachis, bending steadily; pinnae on both sides, longest a third
        // of the way up.
        std::vector<Pt> spine;
        // Runs in step with spine, holding the direction at each point so that the pinnae can be
        // set at an angle to it.
        std::vector<int> heading;
        Pt p{x * kQ, y * kQ};
        for (int s = 0; s <= len; s += 4) {
            spine.push_back(p);
            heading.push_back(a);
            p = polar(p.x, p.y, 4 * kQ, a);
            a += bend;
        }
        // Pairs of pinnae stand every second point, 8 pixels apart, and the first 8 pixels of the
        // rachis stay bare.
        for (std::size_t k = 2; k < spine.size(); k += 2) {
            const int t = static_cast<int>(k * 1000 / spine.size());
            // The two slopes meet at t = 300, where both give 1000: the share rises from 400 and
            // then falls to nothing at the tip. With len 180 the longest pinna is 60 + 3 = 63
            // pixels; the 3 keeps the last ones from vanishing.
            const int reach =
                (len / 3) * (t < 300 ? 400 + t * 2 : (1000 - t) * 100 / 70) / 1000 + 3;
            for (int side = -1; side <= 1; side += 2) {
                const int pa = heading[k] + side * kTurn * 11 / 60;
                const Pt b = spine[k];
                const int plen = reach * kQ, pwid = std::max(kQ, reach * kQ / 5);
                leaf(b.x, b.y, plen, pwid, pa, LeafKind::Lance,
                     [&](int xx, int yy, int tt, int v, int w) {
                         // Pinnules: the edge is scalloped along the pinna.
                         const int lobe = iabs(isin(static_cast<int>(static_cast<i64>(tt) * plen /
                                                                     65536 * kTurn / (5 * kQ))));
                         // The scallops come every 2.5 pixels along the pinna. Pixels outside the
                         // narrowed edge are left alone, so whatever lies beneath shows between
                         // the pinnules.
                         const int we = w * (10000 + lobe / 3) / 16384;
                         if (iabs(v) > we) return;
                         if (iabs(v) > we - 170 || iabs(v) < 90)
                             return put(xx, yy, dead ? 6 : 1 + (iabs(v) < 90 ? 2 : 0));
                         const int val = (lit_side(pa, v) ? 42000 : 18000) + tt / 5 +
                                         (noise_px(xx, yy, 2, 506) - 32768) / 5;
                         put(xx, yy, ramp(first, levels, val, xx, yy));
                     });
            }
        }
        // The rachis is drawn over the pinnae to cover their bases.
        st.draw(spine, 3 * kQ / 2, kQ / 2, [&](const StrokePx& q) { put(q.x, q.y, dead ? 6 : 3); });
    }
}

// "canopy at noon": the underside of a dense tree crown, leaves on leaves,
// dappled where the sun gets through, chinks of sky.
void canopy(Image& im) {
    im.set_palette({0x061206, 0x0E2410, 0x173A16, 0x24561E, 0x3A7426, 0x5E9430, 0x8EB83C, 0xC8DC5A,
                    0xF0F4B0, 0xBFE0F0, 0x3A2A14, 0x6A4A24});
    im.each([&](int x, int y) { return dither(fbm_px(x, y, 64, 3, 601) / 3, 3, x, y); });
    Rng rng(602);
    Stroker st;
    auto put = [&](int x, int y, int c) { im.at(x, y) = static_cast<u8>(c); };
    // Branches beneath everything.
    for (int b = 0; b < 14; ++b) {
        Pt p{rng.below(kSize) * kQ, rng.below(kSize) * kQ};
        int a = rng.below(kTurn);
        std::vector<Pt> pts;
        // A random walk of 40 steps of 8 pixels, turning a little at each, gives the crooked line
        // of a branch.
        for (int k = 0; k < 40; ++k) {
            pts.push_back(p);
            p = polar(p.x, p.y, 8 * kQ, a);
            a += rng.range(-120, 120);
        }
        st.draw(pts, 6 * kQ, 2 * kQ, [&](const StrokePx& q) {
            put(q.x, q.y,
                iabs(q.s) > q.r - 200 ? 0 : ramp(10, 2, tube(q.s, q.r, q.nx, q.ny), q.x, q.y));
        });
    }
    for (int i = 0; i < 5200; ++i) {
        const int x = rng.below(kSize), y = rng.below(kSize), a = rng.below(kTurn);
        const int len = rng.range(16, 40) * kQ;
        // Sun through the crown: a slow field lights whole drifts of leaves.
        const int sun = fbm_px(x, y, 128, 3, 603);
        // The product stays within int up to 32767 leaves; raising the count beyond that needs a
        // wider type.
        const int depth = i * 65536 / 5200;  // later leaves are nearer, brighter
        // Halfway through the loop, with the sun field at its middle, this gives 10922 + 0 + 14000
        // = 24922.
        const int base = depth / 3 + (sun - 32768) * 3 / 4 + 14000;
        const bool heart = rng.chance(300);
        leaf(x * kQ, y * kQ, len, heart ? len / 2 : len * 3 / 10, a,
             heart ? LeafKind::Ovate : LeafKind::Lance, [&](int xx, int yy, int t, int v, int w) {
                 if (iabs(v) > w - 180) return put(xx, yy, 1);
                 // Leaves in strong light have a bright midrib, the others a dark one.
                 if (iabs(v) < 100 && t < 60000) return put(xx, yy, base > 36000 ? 7 : 3);
                 int val = base + (lit_side(a, v) ? 9000 : -9000) + t / 8;
                 val += (noise_px(xx, yy, 2, 604) - 32768) / 6;
                 put(xx, yy, ramp(1, 7, val, xx, yy));
             });
    }
    // Sun flecks dapple the leaves where the cover is thinnest, with chinks
    // of sky at their hearts.
    im.each([&](int x, int y) -> int {
        // Each pixel depends on its own colour and the gap field alone, so the image can be
        // changed in place.
        const int c = im.get(x, y);
        const int gap = fbm_px(x, y, 32, 4, 605);
        // The highest values are sky, and a narrow band below them forms a bright rim round each
        // chink.
        if (gap > 52000) return gap > 53500 ? 9 : 8;
        // Between 44000 and 52000 the flecks thin out by ordered dithering: a gap of 48000
        // compares 31 with the Bayer value. Leaf entries 1 to 7 go up by two, at most to 8, while
        // branches and the dark ground keep their colour.
        if (gap > 44000 && c >= 1 && c <= 7 && (gap - 44000) / 128 > bayer8(x, y))
            return std::min(8, c + 2);
        return c;
    });
}

}  // namespace artgen
