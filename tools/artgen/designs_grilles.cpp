// Grilles and threadwork: pictures that are mostly holes held together by
// metal, wood or thread, so the layers beneath show through them.
#include "generators.h"

namespace artgen {
namespace {

constexpr int kDiag = 11585;  // 1/sqrt(2) in Q14

// Pixels next to a solid pixel on their upper left become its shadow, so
// a flat stencil reads as standing off the picture beneath.
void drop_shadow(Image& im, int solid_from, int shadow, int reach) {
    std::vector<u8> src = im.px;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            if (src[Image::index(x, y)] != 0) continue;
            for (int k = 1; k <= reach; ++k)
                if (src[Image::index(x - k, y - k)] >= solid_from) {
                    im.at(x, y) = static_cast<u8>(shadow);
                    break;
                }
        }
}

}  // namespace

// "lattice of brass": an interlaced diagonal grille of hammered brass bars,
// a ring and a four-petal boss floating in every diamond.
void brass_lattice(Image& im) {
    im.set_palette(
        {kMagentaHex, 0x1E1208, 0x4A2E12, 0x7A4E1C, 0xA8782C, 0xD0A444, 0xEECB72, 0xFFF0BC});
    constexpr int kHalf = 7 * kQ;  // bar half-width
    im.each([&](int x, int y) {
        const int u = x + y, v = x - y + 2 * kSize;
        // Offsets from the nearest bar axes; a unit of u is 1/sqrt(2) pixel.
        const int su = (pmod(u + 32, 64) - 32) * 181, sv = (pmod(v + 32, 64) - 32) * 181;
        const bool u_top = ((floor_div(u + 32, 64) + floor_div(v + 32, 64)) & 1) == 0;
        const int hammer =
            (noise_px(x, y, 4, 11) - 32768) / 7 + (noise_px(x, y, 2, 12) - 32768) / 12;
        // Polished metal: the light gathers into a bright line, the rest falls
        // off quickly.
        auto metal = [&](int shade) {
            const i64 b = std::clamp(shade, 0, 65535);
            return ramp(2, 6, clamp16(b * b / 65536 * b / 65536 * 5 / 4 + 6000), x, y);
        };
        auto bar = [&](int s, int along, int ax, int ay) {
            if (iabs(s) > kHalf - 200) return 1;
            // A rivet half way between two crossings.
            const int rv = pmod(along, 64) - 32;
            if (iabs(rv) <= 3 && iabs(s) < 3 * kQ) {
                const int d = ilen(rv * 181, s);
                if (d < 2 * kQ + 64)
                    return d > 2 * kQ - 100 ? 2 : metal(dome(rv * 181, s, 2 * kQ) + 8000);
            }
            return metal(tube(s, kHalf, ax, ay) + hammer);
        };
        const bool in_u = iabs(su) <= kHalf, in_v = iabs(sv) <= kHalf;
        if (in_u && in_v) return u_top ? bar(su, v, kDiag, kDiag) : bar(sv, u, kDiag, -kDiag);
        if (in_u) {
            if (!u_top && iabs(sv) <= kHalf + 3 * kQ)
                return 1 + (bayer4(x, y) > 9 ? 1 : 0);  // under the crossing bar
            return bar(su, v, kDiag, kDiag);
        }
        if (in_v) {
            if (u_top && iabs(su) <= kHalf + 3 * kQ) return 1 + (bayer4(x, y) > 9 ? 1 : 0);
            return bar(sv, u, kDiag, -kDiag);
        }
        // Inside a diamond: a ring touching the four bars, a boss of petals.
        const int du = pmod(u, 64) - 32, dv = pmod(v, 64) - 32;
        const int dx = (du + dv) * kQ / 2, dy = (du - dv) * kQ / 2;
        const int r = std::max(1, ilen(dx, dy));
        const int ring = r - 13 * kQ;
        if (iabs(ring) <= 3 * kQ) {
            if (iabs(ring) > 3 * kQ - 180) return 1;
            return metal(tube(ring, 3 * kQ, dx * kOne14 / r, dy * kOne14 / r) + hammer);
        }
        if (r <= 3 * kQ) return metal(dome(dx, dy, 3 * kQ) + 6000);
        for (int axis = 0; axis < 2; ++axis) {
            const int a = axis == 0 ? dx : dy, b = axis == 0 ? dy : dx;
            const int ea = (iabs(a) - 6 * kQ - 96) * kOne14 / (5 * kQ),
                      eb = b * kOne14 / (5 * kQ / 2);
            const i64 e2 = static_cast<i64>(ea) * ea + static_cast<i64>(eb) * eb;
            if (e2 > static_cast<i64>(kOne14) * kOne14) continue;
            if (e2 > static_cast<i64>(kOne14) * kOne14 * 3 / 4) return 1;
            const int nz =
                static_cast<int>(isqrt(static_cast<u64>(static_cast<i64>(kOne14) * kOne14 - e2)));
            const int sa = a < 0 ? -ea : ea;
            return metal(axis == 0 ? lit(sa, eb, nz) : lit(eb, sa, nz));
        }
        return 0;
    });
}

// "iron rings": riveted mail of interlinked steel rings, brass rings
// picking out a lattice of large diamonds.
void chainmail(Image& im) {
    im.set_palette({kMagentaHex, 0x0C0E12, 0x262C36, 0x465060, 0x6E7C8E, 0xA0AEBE, 0xDCE6F0,
                    0x5A3C14, 0xA07C32, 0xF0D68A});
    constexpr int kR = 12 * kQ, kHalf = 3 * kQ;
    struct Ring {
        int dx, dy, d, i, j;
        bool hit;
    };
    auto ring_at = [&](int x, int y, int off) {
        const int lx = x - off, ly = y - off;
        const int i = floor_div(lx + 16, 32), j = floor_div(ly + 16, 32);
        const int dx = (lx - i * 32) * kQ + kQ / 2, dy = (ly - j * 32) * kQ + kQ / 2;
        const int d = ilen(dx, dy);
        return Ring{dx,
                    dy,
                    d,
                    i * 2 + (off != 0 ? 1 : 0),
                    j * 2 + (off != 0 ? 1 : 0),
                    iabs(d - kR) <= kHalf};
    };
    im.each([&](int x, int y) {
        const Ring a = ring_at(x, y, 0), b = ring_at(x, y, 16);
        if (!a.hit && !b.hit) return 0;
        // Each ring lies over its neighbours on two opposite quarters and under
        // them on the other two, which is what makes the mesh read as woven.
        const bool a_front = (a.dx > 0) == (a.dy > 0);
        const Ring& top = a.hit && (!b.hit || a_front) ? a : b;
        const Ring& other = &top == &a ? b : a;
        const int s = top.d - kR;
        if (iabs(s) > kHalf - 170) return 1;
        int v = tube(s, kHalf, top.dx * kOne14 / std::max(1, top.d),
                     top.dy * kOne14 / std::max(1, top.d));
        // The ring beneath darkens where it dives under.
        if (other.hit) v = v * 3 / 4;
        v += (noise_px(x, y, 2, 5) - 32768) / 8;
        // Large diamonds of brass: ring lattice positions on a |i|+|j| ring.
        const int ci = pmod(top.i, 24) - 12, cj = pmod(top.j, 24) - 12;
        const bool brass = iabs(ci) + iabs(cj) == 10 || (iabs(ci) + iabs(cj) <= 1);
        if (brass) return ramp(7, 3, v, x, y);
        return ramp(2, 5, v, x, y);
    });
}

// "carved screen": a turned-wood lattice of beaded spindles and cube
// joints, with solid panels pierced by eight-pointed stars.
void mashrabiya(Image& im) {
    im.set_palette(
        {kMagentaHex, 0x1A0C05, 0x3E1F0E, 0x6A3818, 0x955426, 0xBE7A3C, 0xE0A460, 0xF6D49A});
    im.each([&](int x, int y) {
        const int grain =
            (noise(x * kQ, y * kQ * 6, 8, 21) - 32768) / 6 + (noise_px(x, y, 2, 22) - 32768) / 12;
        auto wood = [&](int v) { return ramp(2, 6, v + grain, x, y); };
        const int bx = x >> 6, by = y >> 6;
        if (((bx & 3) == 1 && (by & 3) == 1) || ((bx & 3) == 3 && (by & 3) == 3)) {
            // A carved panel filling a 64 x 64 block.
            const int px = (x & 63) - 32, py = (y & 63) - 32;
            const int ax = iabs(px * 2 + 1), ay = iabs(py * 2 + 1);  // half-pixel units
            const int star = std::min(std::max(ax, ay), (ax + ay) * 181 / 256);
            if (std::max(ax, ay) >= 58) {  // raised frame
                if (std::max(ax, ay) >= 63) return 1;
                return wood(py < 0 || px < 0 ? 48000 : 20000);
            }
            if (star < 38) {
                const int r = ilen(px * 2 + 1, py * 2 + 1);
                if (r < 18) return r > 15 ? 1 : wood(dome(px * 2 + 1, py * 2 + 1, 18) + 4000);
                if (ax <= 3 || ay <= 3)
                    return wood(ax <= 3 ? tube(px * 2 + 1, 4, kOne14, 0)
                                        : tube(py * 2 + 1, 4, 0, kOne14));
                return 0;
            }
            if (star < 42) return (px + py) < 0 ? 1 : wood(56000);  // bevelled edge of the cut
            // Incised dots on the flat of the panel.
            if (pmod(px, 6) == 0 && pmod(py, 6) == 3) return 2;
            return wood(34000);
        }
        const int dx = pmod(x + 16, 32) - 16, dy = pmod(y + 16, 32) - 16;
        if (iabs(dx) <= 5 && iabs(dy) <= 5) {  // cube joint
            const int m = std::max(iabs(dx), iabs(dy));
            if (m == 5) return 1;
            if (m == 4) {
                if (dy == -4 && iabs(dx) < 4) return wood(62000);
                if (dx == -4 && iabs(dy) < 4) return wood(50000);
                return wood(dy == 4 ? 9000 : 16000);
            }
            if (iabs(dx) + iabs(dy) <= 1) return 7;
            return wood(38000);
        }
        // Spindles: a neck with a collar near the joint, a bead in the middle.
        auto spindle = [&](int t, int across, int ax, int ay, int bead_dx, int bead_dy) -> int {
            const int tq = t * kQ + kQ / 2;
            int r = 5 * kQ / 2;
            if (t >= 6 && t <= 7) r = 7 * kQ / 2;
            const int e = 16 * kQ - tq;
            if (e < 6 * kQ)
                r = std::max(r, static_cast<int>(isqrt(static_cast<u64>(36 * kQ * kQ - e * e))));
            const int aq = across * kQ + kQ / 2;
            if (iabs(aq) > r) return -1;
            if (iabs(aq) > r - 150) return 1;
            if (e < 6 * kQ && r > 5 * kQ / 2) return wood(dome(bead_dx, bead_dy, 6 * kQ));
            return wood(tube(aq, r, ax, ay));
        };
        const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
        const int h = spindle(iabs(dx), dy, 0, kOne14, -sx * (16 * kQ - (iabs(dx) * kQ + kQ / 2)),
                              dy * kQ + kQ / 2);
        if (h >= 0) return h;
        const int v = spindle(iabs(dy), dx, kOne14, 0, dx * kQ + kQ / 2,
                              -sy * (16 * kQ - (iabs(dy) * kQ + kQ / 2)));
        return v >= 0 ? v : 0;
    });
}

// "tulle rosettes": bobbin-lace rosettes (petals, a cordonnet ring, round
// scallops with picots) joined by little bars across a fine diamond net,
// four-petal flowers between them.
void rosette_lace(Image& im) {
    im.set_palette({kMagentaHex, 0x3A322A, 0x8A7C68, 0xB8A88E, 0xDCCFB6, 0xF4ECDC, 0xFFFFFA});
    im.each([&](int x, int y) {
        const int u = pmod(x + y, 6), v = pmod(x - y, 6);
        const int ground = (u == 0 && v == 0) ? 3 : (u == 0 || v == 0) ? 2 : 0;
        const int dx = pmod(x + 64, 128) - 64, dy = pmod(y + 64, 128) - 64;
        const int hx = dx * 2 + 1, hy = dy * 2 + 1;  // half pixels
        const int r2 = ilen(hx, hy);                 // radius in half pixels
        const int a = iatan2(hy, hx);
        if (r2 < 12) return r2 < 4 ? 0 : 6;
        if (r2 < 17) return 0;
        if (r2 < 58) {
            // Eight petals: ellipses along the spokes.
            const int k = pmod((a + kTurn / 16) * 8 / kTurn, 8);
            const int pa = a - k * kTurn / 8;
            const i64 along = (static_cast<i64>(r2) * icos(pa) >> 14) - 37,
                      across = static_cast<i64>(r2) * isin(pa) >> 14;
            const i64 e =
                along * along * 144 / 400 + across * across;  // semi-axes 20 and 12 half pixels
            if (e <= 144) {
                if (e > 90) return 5;
                return ((x + y) % 3 == 0 || (x - y) % 3 == 0) ? 4 : (e < 30 ? 3 : 0);
            }
            return ground;
        }
        if (r2 < 64) return r2 < 61 ? 6 : 5;  // cordonnet
        // Sixteen round scallops.
        const int phase = pmod(a * 16, kTurn) - kTurn / 2;  // -2048..2047 across one scallop
        const int p = phase * 16 / (kTurn / 2);             // -16..16
        const int rim =
            66 + static_cast<int>(isqrt(static_cast<u64>(std::max(0, 256 - p * p)))) * 30 / 16;
        if (r2 < rim) {
            if (r2 >= rim - 4) return 6;
            if (iabs(phase) < 110) return 5;  // the seam between two scallops
            return (pmod(x, 3) == 1 && pmod(y, 3) == 1) ? 0 : 4;
        }
        // A round picot on the crown of every scallop.
        const int crown = (pmod(a * 16, kTurn * 16) / kTurn * kTurn + kTurn / 2) / 16;
        const Pt pc = polar(0, 0, 101, crown);
        if (ilen(hx - pc.x, hy - pc.y) <= 4) return 6;
        // Bars joining neighbouring rosettes along the axes.
        if ((iabs(hx) <= 3 || iabs(hy) <= 3) && r2 > 90) return 5;
        // A small four-petal flower half way along each diagonal.
        const int fx = (pmod(x, 128) - 64) * 2 + 1, fy = (pmod(y, 128) - 64) * 2 + 1;
        const int fr = ilen(fx, fy);
        if (fr < 48) {
            const int f = iabs(icos(iatan2(fy, fx) * 2)) >> 6;  // 0..256, four petals
            const int reach = 14 + f * 30 / 256;
            if (fr < 7) return 6;
            if (fr < reach - 3) return 4;
            if (fr < reach) return 5;
        }
        return ground;
    });
    drop_shadow(im, 4, 1, 1);
}

// "ivory strapwork": an Islamic star-and-cross stencil in one colour, the
// stars' inner fields worked as a fine lattice of dots.
void star_stencil(Image& im) {
    im.set_palette({kMagentaHex, 0xF2E6C8});
    im.each([&](int x, int y) {
        int best = INT_MAX;
        int sdx = 0, sdy = 0;
        for (int oy = 0; oy <= 64; oy += 64)
            for (int ox = 0; ox <= 64; ox += 64) {
                const int dx = pmod(x, 64) - ox, dy = pmod(y, 64) - oy;
                const int ax = iabs(dx * 2 + 1), ay = iabs(dy * 2 + 1);  // half pixels
                const int f = std::min(std::max(ax, ay), (ax + ay) * 181 / 256);
                if (f < best) {
                    best = f;
                    sdx = dx;
                    sdy = dy;
                }
            }
        // Strap around each star, a second one set in, a rosette at the heart.
        if (iabs(best - 44) <= 4) return 1;
        if (iabs(best - 26) <= 2) return 1;
        if (best < 26) {
            const int r = ilen(sdx * 2 + 1, sdy * 2 + 1);
            if (r < 9) return 1;
            if (r < 13) return 0;
            return (pmod(sdx, 3) == 0 && pmod(sdy, 3) == 0) ? 1 : 0;
        }
        if (best < 40) return (pmod(x + y, 4) == 0 && pmod(x - y, 4) == 0) ? 1 : 0;
        // The crosses between the stars: a solid heart with a pierced eye.
        if (best > 58) {
            const int cx = pmod(x + 32, 64) - 32, cy = pmod(y + 32, 64) - 32;
            const int r = ilen(cx * 2 + 1, cy * 2 + 1);
            return (r < 6 || (r > 14 && r < 20)) ? 0 : 1;
        }
        return 0;
    });
}

// "gilt meander": a one-colour Truchet of grooved gold quarter-circles on a
// 32-pixel grid, with studs where four tiles meet.
void gold_truchet(Image& im) {
    im.set_palette({kMagentaHex, 0xE0B040});
    im.each([&](int x, int y) {
        const int tx = x >> 5, ty = y >> 5;
        const bool flip = (hash(static_cast<u32>(tx), static_cast<u32>(ty), 35) & 1) != 0;
        int lx = (x & 31) * 2 + 1, ly = (y & 31) * 2 + 1;  // half pixels, 1..63
        if (flip) lx = 64 - lx;
        // Arcs centred on two opposite corners of the tile.
        const int r1 = ilen(lx, ly), r2 = ilen(64 - lx, 64 - ly);
        for (int r : {r1, r2}) {
            const int d = iabs(r - 32);
            if (d <= 11) return d <= 2 || (d >= 6 && d <= 7) ? 0 : 1;
        }
        const int cx = std::min(x & 31, 32 - (x & 31)), cy = std::min(y & 31, 32 - (y & 31));
        if (cx * cx + cy * cy <= 16) return 1;
        return 0;
    });
}

// "teal interference": crisp rings from two offset lattices of centres,
// with slightly different spacings, laid over each other by exclusive or,
// so their moire bends differently across every window.
void teal_moire(Image& im) {
    im.set_palette({kMagentaHex, 0x1E8C96});
    im.each([&](int x, int y) {
        auto band = [&](int off, int period_q8) {
            int d = INT_MAX;
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i) {
                    const int dx = pmod(x + off, 256) - 128 + i * 256,
                              dy = pmod(y + off, 256) - 128 + j * 256;
                    d = std::min(d, ilen(dx * kQ + kQ / 2, dy * kQ + kQ / 2));
                }
            return (d * 2 / period_q8) & 1;
        };
        return band(0, 15 * kQ) ^ band(128, 16 * kQ + 96);
    });
}

// "iron lyres": a wrought-iron railing, its bays filled with paired
// C-scrolls forming hearts and lyres, spear finials, patches of rust.
void wrought_iron(Image& im) {
    im.set_palette({kMagentaHex, 0x08080A, 0x1C1E24, 0x343844, 0x545A6A, 0x8890A4, 0xC4CCDA,
                    0x4A2A1A, 0x8A4E2A, 0xC07A3E});
    im.fill(0);
    auto shade = [&](int x, int y, int v) {
        const int rust = fbm_px(x, y, 64, 4, 38);
        v += (noise_px(x, y, 2, 39) - 32768) / 7;
        if (rust > 41000 + bayer8(x, y) * 40) return ramp(7, 3, v, x, y);
        return ramp(2, 5, v, x, y);
    };
    Stroker st;
    auto ink = [&](const StrokePx& p) {
        if (iabs(p.s) > p.r - 190) {
            im.at(p.x, p.y) = 1;
            return;
        }
        im.at(p.x, p.y) = static_cast<u8>(shade(p.x, p.y, tube(p.s, p.r, p.nx, p.ny)));
    };
    constexpr int kW = 3 * kQ + 64;  // scroll half-width
    // A scroll: from `from` into a spiral around c, r shrinking as it turns.
    auto scroll = [&](Pt from, Pt c, int r0, int r1, int a0, int sweep, bool mirror_x,
                      bool mirror_y, int ox, int oy) {
        std::vector<Pt> pts;
        auto place = [&](Pt p) {
            if (mirror_x) p.x = 64 * kQ - p.x;
            if (mirror_y) p.y = 128 * kQ - p.y;
            return Pt{p.x + ox * kQ, p.y + oy * kQ};
        };
        pts.push_back(place(from));
        constexpr int n = 48;
        for (int i = 0; i <= n; ++i) {
            const int r = r0 + (r1 - r0) * i / n;
            pts.push_back(place(polar(c.x, c.y, r, a0 + sweep * i / n)));
        }
        st.draw(pts, kW, kW - kQ, ink);
    };
    for (int row = 0; row < kSize / 128; ++row) {
        for (int col = 0; col < kSize / 64; ++col) {
            const int ox = col * 64, oy = row * 128;
            if ((row & 1) == 0) {
                // Two hearts, one upright, one hanging, stems on the bay's axis.
                for (int mx = 0; mx < 2; ++mx)
                    for (int my = 0; my < 2; ++my)
                        scroll(Pt{32 * kQ, 4 * kQ}, Pt{18 * kQ, 40 * kQ}, 22 * kQ, 5 * kQ,
                               -kTurn / 6, -kTurn * 5 / 4, mx != 0, my != 0, ox, oy);
            } else {
                // A ring on the bay's centre held by four small scrolls.
                std::vector<Pt> ring;
                for (int i = 0; i <= 64; ++i)
                    ring.push_back(polar((ox + 32) * kQ, (oy + 64) * kQ, 17 * kQ, kTurn * i / 64));
                st.draw(ring, kW, kW, ink);
                for (int mx = 0; mx < 2; ++mx)
                    for (int my = 0; my < 2; ++my)
                        scroll(Pt{32 * kQ, 47 * kQ}, Pt{14 * kQ, 26 * kQ}, 16 * kQ, 3 * kQ,
                               kTurn / 8, -kTurn * 5 / 4, mx != 0, my != 0, ox, oy);
                // A quatrefoil inside the ring.
                for (int k = 0; k < 4; ++k) {
                    std::vector<Pt> leaf;
                    for (int i = 0; i <= 24; ++i)
                        leaf.push_back(polar((ox + 32) * kQ + icos(k * kTurn / 4) * 6 * kQ / kOne14,
                                             (oy + 64) * kQ + isin(k * kTurn / 4) * 6 * kQ / kOne14,
                                             5 * kQ, kTurn * i / 24));
                    st.draw(leaf, 2 * kQ, 2 * kQ, ink);
                }
            }
        }
    }
    // Bars, rails, collars and finials drawn over the scrolls.
    im.each([&](int x, int y) -> int {
        const int bx = pmod(x + 32, 64) - 32, ry = pmod(y + 64, 128) - 64;
        const int bxq = bx * kQ + kQ / 2, ryq = ry * kQ + kQ / 2;
        if (iabs(ryq) <= 5 * kQ)
            return iabs(ryq) > 5 * kQ - 190 ? 1 : shade(x, y, tube(ryq, 5 * kQ, 0, kOne14));
        if (iabs(bxq) <= 3 * kQ)
            return iabs(bxq) > 3 * kQ - 190 ? 1 : shade(x, y, tube(bxq, 3 * kQ, kOne14, 0));
        // Spear finials above every rail, on every bar.
        if (ry < 0 && ry > -24 && iabs(bx) * 3 < (24 + ry) && (pmod(y, 256) > 128))
            return shade(x, y, bx < 0 ? 52000 : 20000);
        // Collars where the scrolls meet the bay's axis.
        const int cx = pmod(x, 64) - 32, cy = pmod(y, 128);
        if (iabs(cx) <= 5 &&
            ((pmod(y >> 7, 2) == 0 && (iabs(cy - 22) <= 2 || iabs(cy - 106) <= 2)) ||
             (pmod(y >> 7, 2) == 1 && (iabs(cy - 43) <= 2 || iabs(cy - 85) <= 2))))
            return shade(x, y, cy < 64 ? 46000 : 30000);
        return im.get(x, y);
    });
}

// "rush matting": a plain weave of broad straw strips with open gaps,
// a few strips dyed madder red and indigo.
void basket_weave(Image& im) {
    im.set_palette({kMagentaHex, 0x3A2A10, 0x6A4A1A, 0x9A7030, 0xC8A050, 0xE8CC80, 0xFFF0C0,
                    0x5A1414, 0x9A2E24, 0xD0604A, 0x14244A, 0x2E4A86, 0x6A8AC0});
    constexpr int kHalf = 11;  // strip half-width, of a 32-pixel pitch
    im.each([&](int x, int y) {
        const int i = x >> 5, j = y >> 5;
        const int dx = (x & 31) - 16, dy = (y & 31) - 16;  // from the strip axes
        const bool in_h = dy >= -kHalf && dy < kHalf, in_v = dx >= -kHalf && dx < kHalf;
        if (!in_h && !in_v) return 0;
        const bool h_over = ((i + j) & 1) == 0;
        const bool horizontal = in_h && (!in_v || h_over);
        const int across = horizontal ? dy : dx, along = horizontal ? dx : dy;
        const int strip = horizontal ? j : i;
        // A strip bows up where it passes over and dips where it goes under.
        const bool over_here = (horizontal == h_over);
        const int bow = over_here ? 56000 - along * along * 40 : 26000 + along * along * 40;
        int v = tube(across * kQ + kQ / 2, kHalf * kQ, horizontal ? 0 : kOne14,
                     horizontal ? kOne14 : 0) /
                    2 +
                bow / 2;
        // Fibres: streaks running along the strip.
        const int fibre = horizontal
                              ? noise(x * kQ / 8, y * kQ * 2, 4, 41 + static_cast<u32>(strip))
                              : noise(x * kQ * 2, y * kQ / 8, 4, 42 + static_cast<u32>(strip));
        v += (fibre - 32768) / 4;
        // Shadow of the crossing strip on the one beneath.
        const int other = horizontal ? dx : dy;
        if (!over_here && iabs(other) >= kHalf - 1 && iabs(other) <= kHalf + 2) v -= 20000;
        if (iabs(across) >= kHalf - 1) return 1;
        const int dye = horizontal ? pmod(strip, 8) == 3 : pmod(strip, 8) == 5;
        if (dye) return horizontal ? ramp(7, 3, v, x, y) : ramp(10, 3, v, x, y);
        return ramp(2, 5, v, x, y);
    });
}

}  // namespace artgen
