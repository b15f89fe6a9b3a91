// Shapes shared by several pictures: leaves, five-point stars, flowers.
#pragma once

#include "common.h"

namespace artgen {

enum class LeafKind { Ovate, Lance, Oak, Willow };

// Half-width of a leaf at t (0..65536 from base to tip), as a Q16 fraction
// of its greatest half-width.
inline int leaf_profile(LeafKind kind, int t) {
    const i64 u = std::clamp(t, 0, 65536), w = 65536 - u;
    switch (kind) {
        case LeafKind::Ovate:  // widest a third of the way up, a pointed tip
            return static_cast<int>(u * w / 65536 * w / 65536 * 27 / 4);
        case LeafKind::Lance:
            return static_cast<int>(u * w / 65536 * 4);
        case LeafKind::Oak: {  // wavy lobes along an oblong blade
            const int base = static_cast<int>(isqrt(static_cast<u64>(u * w / 65536 * 4 * 65536)));
            const int wave = iabs(isin(static_cast<int>(u * 5 * kTurn / 2 / 65536)));
            return base * (9000 + wave) / (9000 + kOne14);
        }
        case LeafKind::Willow:
            return static_cast<int>(u * w / 65536 * 4);
    }
    return 0;
}

// Visits the pixels of a leaf with its base at (bx, by) (Q8), length len and
// greatest half-width wid (Q8), pointing at angle a. The callback gets t
// (0..65536 base to tip), the offset across v (Q8) and the half-width there.
template <class F>
void leaf(int bx, int by, int len, int wid, int a, LeafKind kind, F&& f) {
    const Pt c = polar(bx, by, len / 2, a);
    rotated(c.x, c.y, len / 2 + wid, a, [&](int x, int y, int u, int v) {
        const int t = static_cast<int>(static_cast<i64>(u + len / 2) * 65536 / std::max(1, len));
        if (t < 0 || t > 65536) return;
        const int w = static_cast<int>(static_cast<i64>(leaf_profile(kind, t)) * wid >> 16);
        if (v > w || -v > w) return;
        f(x, y, t, v, w);
    });
}

// A palmate, maple-like leaf: five pointed lobes around (cx, cy), radius r
// (Q8), pointing at angle a; `body` (Q14) is how far between the lobes the
// leaf reaches, small for deep cuts, large for broad ivy leaves. The callback gets the offset (dx,
// dy) in Q8 and how close the pixel is to a vein (0 on one, 65536 far away), and whether it lies on
// the leaf's edge.
template <class F>
void palmate(int cx, int cy, int r, int a, int body, F&& f) {
    disc(cx, cy, r, [&](int x, int y, int dx, int dy) {
        const int rel = iatan2(dy, dx) - a;
        const int lobe = iabs(icos(rel * 5 / 2 + 0));  // peaks on five lobe axes
        const i64 reach =
            static_cast<i64>(r) *
            (body + static_cast<i64>(lobe) * lobe / kOne14 * (kOne14 - body) / kOne14) / kOne14;
        const int d = ilen(dx, dy);
        if (d > reach) return;
        // The notch behind the stalk.
        const int back = iabs(((rel % kTurn) + kTurn + kTurn / 2) % kTurn - kTurn / 2);
        if (back > kTurn * 9 / 20 && d > r / 5) return;
        const int vein = iabs(isin(rel * 5 / 2)) * 4;  // 0 on a lobe axis
        f(x, y, dx, dy, std::min(65536, vein * 2), d > reach - 220);
    });
}

}  // namespace artgen
