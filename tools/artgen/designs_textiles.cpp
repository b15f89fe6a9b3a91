// Woven, knotted, pieced and laid surfaces: tartan, carpet, quilt, parquet.
#include <algorithm>

#include "generators.h"

namespace artgen {

// "highland sett": a tartan in navy, green and black crossed by red, with
// thin yellow and white lines, woven 2/2 twill so every thread shows.
void tartan(Image& im) {
    // Pairs: the shade a colour takes where its warp is on top, and where
    // its weft is.
    im.set_palette({0x243468, 0x141E44, 0x22603A, 0x123A24, 0x16161C, 0x0A0A0E, 0xB02A26, 0x741814,
                    0xE8C848, 0xA88A20, 0xF0F0E8, 0xB8B8B0});
    struct Stripe {
        int colour, width;
    };
    // Half a sett; it is mirrored at both ends, so one repeat is 256 pixels.
    const Stripe half[] = {{0, 28}, {2, 4}, {0, 4}, {2, 4}, {0, 4}, {2, 22}, {1, 2}, {2, 22},
                           {2, 4},  {3, 6}, {4, 2}, {3, 6}, {2, 2}, {4, 12}, {5, 2}, {4, 4}};
    std::vector<int> sett;
    for (const Stripe& s : half)
        for (int i = 0; i < s.width; ++i) sett.push_back(s.colour);
    std::vector<int> full = sett;
    for (auto it = sett.rbegin(); it != sett.rend(); ++it) full.push_back(*it);
    // Stripe colours 0 navy, 1 yellow, 2 green, 3 black, 4 red, 5 white, as
    // the warp-on-top entry of their pair.
    const int map[6] = {0, 8, 2, 4, 6, 10};
    auto colour = [&](int p) {
        return map[full[static_cast<std::size_t>(pmod(p, static_cast<int>(full.size())))]];
    };
    im.each([&](int x, int y) {
        const bool warp = pmod(x + y, 4) < 2;
        const int c = warp ? colour(x) : colour(y) + 1;
        // A little slub in the yarn.
        if ((hash(static_cast<u32>(x), static_cast<u32>(y), 511) & 63) == 0) return c ^ 1;
        return c;
    });
}

// "tumbling blocks": the cube illusion of a hexagon split in three
// rhombi, in teal, rust and cream, each face framed by an inset line.
void tumbling_blocks(Image& im) {
    im.set_palette({0x1A1418, 0x8ED0C8, 0x3A9A94, 0x1E5A60, 0xF0B080, 0xC0603A, 0x7A2E1E, 0xF4ECD8,
                    0xB8B0A0, 0x6A6460, 0xFFFFFF});
    const Cells cells = hex_cells(28, 32);
    im.each([&](int x, int y) {
        const Cells::Hit h = cells.find(x, y);
        const int a = iatan2(h.dy, h.dx);
        // Which face: top (centred on straight up), left or right.
        const int deg30 = kTurn / 12;
        int face, e1, e2;
        if (a >= 7 * deg30 && a < 11 * deg30) {
            face = 0;
            e1 = 7 * deg30;
            e2 = 11 * deg30;
        } else if (a >= 3 * deg30 && a < 7 * deg30) {
            face = 1;
            e1 = 3 * deg30;
            e2 = 7 * deg30;
        } else {
            face = 2;
            e1 = 11 * deg30;
            e2 = 3 * deg30;
        }
        // Distance to the face's edges: the hexagon's wall, or the two inner
        // edges running out from the centre.
        const int d1 = static_cast<int>((static_cast<i64>(h.dist) * iabs(isin(a - e1))) >> 14);
        const int d2 = static_cast<int>((static_cast<i64>(h.dist) * iabs(isin(a - e2))) >> 14);
        const int edge = std::min({h.wall, d1, d2});
        if (edge < 3 * kQ / 4) return 0;
        const int region = noise(cells.site_x(h.id), cells.site_y(h.id), 256, 521);
        const u32 k = hash(static_cast<u32>(h.id), 522);
        const int family = region < 26000   ? 0
                           : region < 40000 ? static_cast<int>(k % 3)
                                            : 1 + static_cast<int>(k % 2);
        const int base = 1 + family * 3 + face;
        if (edge > 3 * kQ && edge < 4 * kQ + 64)
            return face == 0 ? (family == 2 ? 10 : base + 1) : face == 1 ? base + 1 : 0;
        // A soft sheen across the top faces.
        if (face == 0 && edge > 5 * kQ && dither(24000 - h.dy * 3, 2, x, y) == 1 && family != 2)
            return 10;
        return base;
    });
}

// "medallion carpet": a knotted carpet of repeating medallions, an eight-
// pointed star in a ring, flowers where four tiles meet, red and indigo
// fields swapping tile by tile, the dyes drifting in bands (abrash).
void carpet(Image& im) {
    im.set_palette({0x1A0E0A, 0x5A1010, 0x8A1E1A, 0xB8342A, 0x12204A, 0x22386E, 0x3A5A9A, 0xE8DCC0,
                    0xF8F0DC, 0xC89A3A, 0xE8C060, 0x2E5A3E, 0x5A8A5E});
    const int red[2] = {2, 3}, deep_red[2] = {1, 2}, blue[2] = {4, 5}, light_blue[2] = {5, 6},
              ivory[2] = {7, 8}, gold[2] = {9, 10}, green[2] = {11, 12};
    im.each([&](int x, int y) {
        const int tx = x >> 7, ty = y >> 7;
        const bool swap = ((tx + ty) & 1) != 0;
        const int lx = (x & 127) - 64, ly = (y & 127) - 64;
        int u = iabs(lx * 2 + 1), v = iabs(ly * 2 + 1);  // half pixels, folded
        if (v > u) std::swap(u, v);
        const int star = std::min(u, (u + v) * 181 / 256);
        const int oct = std::max(u, (u + v) * 181 / 256);
        const int* c = nullptr;
        // Where four tiles meet: a four-petal flower lying over the guard stripe.
        {
            const int cx = 64 - iabs(lx), cy = 64 - iabs(ly);
            const int r = ilen(cx * 2, cy * 2);
            const int petal = iabs(icos(iatan2(cy, cx) * 4 + kTurn / 2));
            const int reach = 26 + petal * 30 / kOne14;
            if (r < reach + 3) {
                if (r < 8) return 9;
                if (r < 12) return 0;
                if (r >= reach) return 0;
                c = r < reach - 8 ? (swap ? ivory : light_blue) : gold;
                const int knot = ((x >> 1) + (y >> 1)) & 1;
                return c[knot];
            }
        }
        // Dark lines between the rings of the medallion.
        if ((star >= 26 && star < 28) || (oct >= 64 && oct < 66 && star >= 36) ||
            (oct >= 80 && oct < 82 && u <= 118))
            return 0;
        if (u > 118) {
            // Guard stripe between tiles: a chain of small diamonds.
            const int along = iabs(lx) > iabs(ly) ? y : x;
            const int m = pmod(along, 8) - 4;
            c = (iabs(m) * 2 + (u - 118) / 2 < 6) ? gold : deep_red;
            if (u > 124) c = ivory;
        } else if (star < 10) {
            c = gold;
        } else if (star < 26) {
            c = swap ? blue : red;
        } else if (star < 32) {
            c = ivory;
        } else if (star < 36) {
            c = deep_red;
        } else if (oct < 64) {
            // Inside the medallion: a field sprinkled with tiny flowers.
            c = swap ? red : blue;
            if (pmod(lx, 8) == 4 && pmod(ly, 8) == 4) c = ivory;
            if ((pmod(lx, 8) == 4 && (pmod(ly, 8) == 3 || pmod(ly, 8) == 5)) ||
                (pmod(ly, 8) == 4 && (pmod(lx, 8) == 3 || pmod(lx, 8) == 5)))
                c = gold;
        } else if (oct < 68) {
            c = ivory;
        } else if (oct < 76) {
            c = green;
        } else if (oct < 80) {
            c = ivory;
        } else {
            // The open field, with a small gold lozenge half way to each corner.
            const int mx = iabs(iabs(lx) - 40), my = iabs(iabs(ly) - 40);
            c = mx + my < 5 ? gold : (swap ? blue : red);
        }
        // Knots: the two shades alternate in a 2 x 2 weave, the balance
        // shifting with the dye bands.
        const int abrash = noise(0, y * kQ, 64, 531);
        const int knot = ((x >> 1) + (y >> 1)) & 1;
        return c[(knot != 0) == (abrash > 30000) ? 1 : (bayer4(x, y) > 10 ? 1 : 0)];
    });
}

// "chevron floor": oak parquet laid in chevrons, planks of four tones with
// wavy grain and the odd knot, dark seams between them.
void chevron_parquet(Image& im) {
    im.set_palette(
        {0x2A1608, 0x4A2A12, 0x6A3E1C, 0x8A5428, 0xA86C36, 0xC88A4A, 0xE0A864, 0xF0C888});
    im.each([&](int x, int y) {
        const int col = x >> 6, xx = x & 63;
        const int yy = (col & 1) == 0 ? y + xx : y + 63 - xx;
        const int plank = floor_div(yy, 16), across = pmod(yy, 16);
        if (xx == 0 || across == 0) return 0;
        const u32 h = hash(static_cast<u32>(pmod(col, 16)), static_cast<u32>(pmod(plank, 64)), 541);
        const int tone = static_cast<int>(h % 4);
        // Grain runs along the plank; its lines wander a little.
        const int along = xx + static_cast<int>(h >> 8) % 97 * 7;
        const int wobble = noise(along * kQ, (plank & 63) * 16 * kQ, 32, 542) / 5;
        const int g = isin(across * kTurn / 5 + wobble + along * 3);
        int v = 30000 + g / 2 + (noise_px(x, y, 2, 543) - 32768) / 8;
        if (across == 1) v += 12000;
        if (across == 15) v -= 14000;
        // A knot in one plank in nine.
        if (h % 9 == 0) {
            const int kx = 10 + static_cast<int>((h >> 12) % 44), ky = 8;
            const int d = ilen((xx - kx) * 2, (across - ky) * 4);
            if (d < 5) return 1;
            if (d < 9) v -= 16000;
        }
        return 1 + tone + dither(v, 4, x, y);
    });
}

// "patchwork": a quilt of pieced blocks (pinwheels, log cabins, flying
// geese, stars, checks and stripes) in printed cottons, hand-stitched.
void quilt(Image& im) {
    im.set_palette({0x1E1A2A, 0xF2E8D0, 0xC8B890, 0xA8342A, 0xE07050, 0x2A4A7A, 0x5A8AC0, 0xD8A830,
                    0xF0D880, 0x4A7A4A, 0x8AB07A, 0x7A4A7A, 0xC890B0, 0x2A8A8A, 0x6A4A2A,
                    0xFFFFFF});
    struct Fabric {
        int base, accent, print;
    };
    // Prints: 0 plain, 1 dots, 2 gingham, 3 pinstripe, 4 tiny flowers.
    const Fabric fabrics[] = {{1, 2, 1},   {3, 1, 1},   {4, 1, 4},  {5, 6, 2},  {6, 1, 0},
                              {7, 8, 3},   {8, 7, 1},   {9, 10, 4}, {10, 1, 0}, {11, 12, 1},
                              {12, 15, 4}, {13, 15, 2}, {14, 2, 3}, {2, 14, 0}};
    constexpr int nf = static_cast<int>(sizeof fabrics / sizeof fabrics[0]);
    auto cloth = [&](const Fabric& f, int x, int y) {
        switch (f.print) {
            case 1:
                return (pmod(x, 4) == 1 && pmod(y + (x / 4) * 2, 4) == 1) ? f.accent : f.base;
            case 2:
                return ((pmod(x, 4) < 2) != (pmod(y, 4) < 2)) && ((x + y) & 1) != 0 ? f.accent
                                                                                    : f.base;
            case 3:
                return pmod(x + y, 5) == 0 ? f.accent : f.base;
            case 4: {
                const int cx = pmod(x, 8) - 4, cy = pmod(y + (x / 8) * 4, 8) - 4;
                return (iabs(cx) + iabs(cy) == 1) ? f.accent : (cx == 0 && cy == 0) ? 7 : f.base;
            }
            default:
                return f.base;
        }
    };
    im.each([&](int x, int y) {
        const int bx = x >> 6, by = y >> 6, lx = x & 63, ly = y & 63;
        const u32 h = hash(static_cast<u32>(bx), static_cast<u32>(by), 551);
        const Fabric& a = fabrics[h % nf];
        const Fabric& b = fabrics[(h >> 8) % nf];
        const Fabric& c = fabrics[(h >> 16) % nf];
        const int kind = static_cast<int>((h >> 24) % 7);
        int piece = 0;  // 0 a, 1 b, 2 c
        bool seam = false;
        switch (kind) {
            case 0: {  // pinwheel of half-square triangles
                const int qx = lx >> 5, qy = ly >> 5, px = lx & 31, py = ly & 31;
                const bool flip = (qx ^ qy) != 0;
                const int diag = flip ? px - py : px + py - 31;
                piece = (diag < 0) != ((qx + qy * 2) % 3 == 0) ? 0 : 1;
                seam = diag == 0 || px == 0 || py == 0;
                break;
            }
            case 1: {  // log cabin: strips round a centre square
                const int ring = std::max(iabs(lx * 2 - 63), iabs(ly * 2 - 63)) / 16;  // 0..3
                piece = ring == 0 ? 2 : (lx + ly < 63 ? 0 : 1);  // a light half and a dark half
                seam = std::max(iabs(lx * 2 - 63), iabs(ly * 2 - 63)) % 16 == 15;
                break;
            }
            case 2: {  // flying geese, four rows
                const int row = ly >> 4, py = ly & 15, px = lx - 32;
                piece = iabs(px) < (16 - py) * 2 ? 1 : 0;
                if (row & 1) piece = piece == 1 ? 2 : 0;
                seam = py == 0 || iabs(iabs(px) - (16 - py) * 2) == 0;
                break;
            }
            case 3: {  // eight-point star: triangles on a 4 x 4 grid
                const int gx = lx >> 4, gy = ly >> 4, px = lx & 15, py = ly & 15;
                const bool centre = gx >= 1 && gx <= 2 && gy >= 1 && gy <= 2;
                const bool corner = (gx == 0 || gx == 3) && (gy == 0 || gy == 3);
                if (centre)
                    piece = 2;
                else if (corner)
                    piece = 0;
                else {
                    const int t =
                        (gx == 0 || gx == 3) ? (gx == 0 ? 15 - px : px) : (gy == 0 ? 15 - py : py);
                    const int s = (gx == 0 || gx == 3) ? py : px;
                    piece = (t > (s < 8 ? 15 - s * 2 : (s - 8) * 2)) ? 1 : 0;
                }
                seam = px == 0 || py == 0;
                break;
            }
            case 4: {  // checks
                piece = (((lx >> 4) + (ly >> 4)) & 1) != 0 ? 1 : 0;
                seam = (lx & 15) == 0 || (ly & 15) == 0;
                break;
            }
            case 5: {  // strips
                const int s = (lx >> 3) % 3;
                piece = s;
                seam = (lx & 7) == 0;
                break;
            }
            default: {  // a plate of petals on a plain ground
                const int dx = lx * 2 - 63, dy = ly * 2 - 63;
                const int r = ilen(dx, dy);
                const int petal = iabs(icos(iatan2(dy, dx) * 6));
                if (r < 14)
                    piece = 2;
                else if (r < 44 + petal * 12 / kOne14)
                    piece = (pmod(iatan2(dy, dx) * 12 / kTurn, 2) == 0) ? 1 : 2;
                else
                    piece = 0;
                seam = iabs(r - 14) < 2;
                break;
            }
        }
        // Quilting: running stitches just inside each block, and the seams.
        if (lx == 0 || ly == 0) return 0;
        if ((lx == 3 || ly == 3 || lx == 60 || ly == 60) && lx >= 3 && ly >= 3 && lx <= 60 &&
            ly <= 60 && pmod(lx + ly, 4) < 2)
            return 15;
        if (seam) return 0;
        const Fabric& f = piece == 0 ? a : piece == 1 ? b : c;
        return cloth(f, x, y);
    });
}

}  // namespace artgen
