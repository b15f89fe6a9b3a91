#include "preview.h"

#include <cstdio>
#include <iterator>

#include "designs.h"
#include "font.h"
#include "png.h"

namespace artgen {
namespace {

struct Canvas {
    int w, h, channels;
    std::vector<u8> px;
    Canvas(int width, int height, int ch)
        : w(width), h(height), channels(ch), px(static_cast<std::size_t>(width) * height * ch, 0) {}
    u8* at(int x, int y) { return &px[(static_cast<std::size_t>(y) * w + x) * channels]; }
    void put(int x, int y, Rgb c) {
        u8* p = at(x, y);
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        if (channels == 4) p[3] = 255;
    }
};

// Grey checkerboard standing in for the layers below a keyed hole.
Rgb checker(int x, int y, int square) {
    return ((x / square + y / square) & 1) != 0 ? rgb(0x8C8C8C) : rgb(0x5C5C5C);
}

Rgb texel(const Image& im, int x, int y) { return im.pal[im.get(x, y)]; }

void text(Canvas& c, int x, int y, const char* s, Rgb colour) {
    for (int i = 0; s[i] != 0; ++i) {
        const Glyph* g = find_glyph(s[i]);
        if (g == nullptr) continue;
        for (int r = 0; r < 7; ++r)
            for (int k = 0; k < 5; ++k)
                if (g->rows[static_cast<std::size_t>(r)][k] == '#')
                    c.put(x + i * 6 + k, y + r, colour);
    }
}

int div255(int v) { return (v + 127) / 255; }

}  // namespace

bool write_contact_sheet(const std::string& path, const std::vector<Image>& images) {
    constexpr int cols = 7, thumb = 128, gap = 8, label = 12;
    constexpr int rows = (kArtCount + cols - 1) / cols;
    Canvas c(gap + cols * (thumb + gap), gap + rows * (thumb + label + gap), 3);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) c.put(x, y, rgb(0x1C1C20));
    for (int s = 0; s < kArtCount; ++s) {
        const Image& im = images[static_cast<std::size_t>(s)];
        const int ox = gap + (s % cols) * (thumb + gap),
                  oy = gap + (s / cols) * (thumb + label + gap);
        constexpr int k = kSize / thumb;
        for (int ty = 0; ty < thumb; ++ty) {
            for (int tx = 0; tx < thumb; ++tx) {
                int r = 0, g = 0, b = 0;
                for (int y = ty * k; y < ty * k + k; ++y)
                    for (int x = tx * k; x < tx * k + k; ++x) {
                        Rgb t = texel(im, x, y);
                        if (t == kMagenta) t = checker(x, y, 32);
                        r += t.r;
                        g += t.g;
                        b += t.b;
                    }
                const int n = k * k;
                c.put(ox + tx, oy + ty,
                      Rgb{static_cast<u8>((r + n / 2) / n), static_cast<u8>((g + n / 2) / n),
                          static_cast<u8>((b + n / 2) / n)});
            }
        }
        char num[8];
        std::snprintf(num, sizeof num, "%02d", s);
        text(c, ox, oy + thumb + 3, num, rgb(0xB0B0B8));
    }
    return write_file(path, encode_rgb(c.w, c.h, c.px));
}

namespace {

// The application icon: three discs of our own pictures overlapping on a
// dark rounded square, the way the layers overlap on screen. Rendered
// straight at each size with 4 x 4 (or more) samples a pixel so the small
// sizes stay clean instead of being shrunk from the large one.
std::vector<u8> render_icon(int size, const std::vector<Image>& images) {
    struct Disc {
        int cx, cy, r, slot, ox, oy;
    };
    // Icon space is 256 units; discs show their picture at one pixel a unit.
    const Disc discs[3] = {
        {128, 98, 68, 3, 300, 420}, {92, 160, 68, 4, 610, 140}, {164, 160, 68, 39, 200, 700}};
    const int sub = std::max(4, 256 / size);
    const int n = sub * sub;
    std::vector<u8> out(static_cast<std::size_t>(size) * size * 4, 0);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int ar = 0, ag = 0, ab = 0, aa = 0;
            for (int j = 0; j < sub; ++j) {
                for (int i = 0; i < sub; ++i) {
                    // Sample position in icon units, Q8.
                    const int u = ((x * sub + i) * 2 + 1) * 65536 / (2 * sub * size);
                    const int v = ((y * sub + j) * 2 + 1) * 65536 / (2 * sub * size);
                    // Rounded square, 8 units in, corner radius 44.
                    const int lo = 8 * 256, hi = 248 * 256, rad = 44 * 256;
                    const int qx = std::clamp(u, lo + rad, hi - rad),
                              qy = std::clamp(v, lo + rad, hi - rad);
                    if (u < lo || u >= hi || v < lo || v >= hi) continue;
                    if (ilen(u - qx, v - qy) > rad) continue;
                    // Background: deep indigo, lighter towards the top.
                    int r = 18 + (256 * 256 - v) / 4096, g = 14 + (256 * 256 - v) / 8192,
                        b = 46 + (256 * 256 - v) / 2048;
                    for (const Disc& d : discs) {
                        const int dist = ilen(u - d.cx * 256, v - d.cy * 256);
                        if (dist > d.r * 256) continue;
                        if (dist > (d.r - 5) * 256) {  // a gold rim around each disc
                            const bool outer = dist > (d.r - 2) * 256;
                            r = outer ? 120 : 236;
                            g = outer ? 84 : 190;
                            b = outer ? 24 : 92;
                            continue;
                        }
                        const Image& im = images[static_cast<std::size_t>(d.slot)];
                        const Rgb t = texel(im, d.ox + u / 256, d.oy + v / 256);
                        if (t == kMagenta) continue;
                        // Three quarters opaque, so the discs beneath show through.
                        r = div255(t.r * 192 + r * 63);
                        g = div255(t.g * 192 + g * 63);
                        b = div255(t.b * 192 + b * 63);
                    }
                    ar += r;
                    ag += g;
                    ab += b;
                    aa += 1;
                }
            }
            if (aa == 0) continue;
            u8* p = &out[(static_cast<std::size_t>(y) * size + x) * 4];
            p[0] = static_cast<u8>((ar + aa / 2) / aa);
            p[1] = static_cast<u8>((ag + aa / 2) / aa);
            p[2] = static_cast<u8>((ab + aa / 2) / aa);
            p[3] = static_cast<u8>((aa * 255 + n / 2) / n);
        }
    }
    return out;
}

void put16(std::vector<u8>& v, int x) {
    v.push_back(static_cast<u8>(x));
    v.push_back(static_cast<u8>(x >> 8));
}
void put32le(std::vector<u8>& v, u32 x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<u8>(x >> (8 * i)));
}

}  // namespace

bool write_icons(const std::string& dir, const std::vector<Image>& images) {
    // Each size drawn at its own size rather than scaled from the largest,
    // so the small ones stay sharp. The PNG files are every size of the
    // desktops' hicolor theme up to 256; the ICO holds what Windows asks for
    // at its display scales of 100 to 300 %: the small icon's 16, 20, 24, 32
    // and 48, the large icon's 32, 40, 48, 64 and 96, and Explorer's views'
    // 48, 128 and 256.
    const int png_sizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
    const int ico_sizes[] = {16, 20, 24, 32, 40, 48, 64, 96, 128, 256};
    const int sizes[] = {16, 20, 22, 24, 32, 40, 48, 64, 96, 128, 256};
    std::vector<std::vector<u8>> pngs;
    for (int s : sizes) pngs.push_back(encode_rgba(s, s, render_icon(s, images)));
    auto png_of = [&](int size) -> const std::vector<u8>& {
        std::size_t i = 0;
        while (sizes[i] != size) ++i;
        return pngs[i];
    };
    bool ok = true;
    for (int s : png_sizes) {
        const std::string name =
            s == 256 ? "/chromaweave.png" : "/chromaweave-" + std::to_string(s) + ".png";
        ok = write_file(dir + name, png_of(s)) && ok;
    }
    // ICO: a directory of PNG-compressed entries, which every Windows since
    // Vista and Wine read at all sizes.
    constexpr int ico_count = static_cast<int>(std::size(ico_sizes));
    std::vector<u8> ico;
    put16(ico, 0);
    put16(ico, 1);
    put16(ico, ico_count);
    u32 offset = 6 + 16 * ico_count;
    for (int s : ico_sizes) {
        ico.push_back(static_cast<u8>(s == 256 ? 0 : s));
        ico.push_back(static_cast<u8>(s == 256 ? 0 : s));
        ico.push_back(0);  // no palette
        ico.push_back(0);
        put16(ico, 1);   // planes
        put16(ico, 32);  // bits per pixel
        put32le(ico, static_cast<u32>(png_of(s).size()));
        put32le(ico, offset);
        offset += static_cast<u32>(png_of(s).size());
    }
    for (int s : ico_sizes) ico.insert(ico.end(), png_of(s).begin(), png_of(s).end());
    return write_file(dir + "/chromaweave.ico", ico) && ok;
}

namespace {

constexpr int kWinW = 1024, kWinH = 563;

// Source pixel for output pixel X of a window: 320 pixels over 1024 is
// 5/16 of a pixel per output pixel, point sampled.
int src(int origin, int out) { return origin + out * 5 / 16; }

}  // namespace

bool write_windows(const std::string& dir, int slot, const Image& image) {
    Rng rng(static_cast<u64>(slot) * 31 + 7);
    bool ok = true;
    for (int k = 0; k < 3; ++k) {
        // Centres on the program's grid: x 160..864, y 96..928 pixels, step 16.
        const int cx = 160 + 16 * rng.range(0, 44), cy = 96 + 16 * rng.range(0, 52);
        Canvas c(kWinW, kWinH, 3);
        for (int y = 0; y < kWinH; ++y)
            for (int x = 0; x < kWinW; ++x) {
                const Rgb t = texel(image, src(cx - 160, x), src(cy - 88, y));
                c.put(x, y, t == kMagenta ? checker(x, y, 16) : t);
            }
        char name[64];
        std::snprintf(name, sizeof name, "/win%02d_%d.png", slot, k);
        ok = write_file(dir + name, encode_rgb(kWinW, kWinH, c.px)) && ok;
    }
    return ok;
}

bool write_mixes(const std::string& dir, const std::vector<Image>& images) {
    bool ok = true;
    for (int frame = 0; frame < 8; ++frame) {
        Rng rng(static_cast<u64>(frame) + 1000);
        Canvas c(kWinW, kWinH, 3);
        int used[4] = {-1, -1, -1, -1};
        for (int layer = 0; layer < 4; ++layer) {
            int slot = 0;
            bool taken = true;
            while (taken) {
                slot = rng.below(kArtCount);
                taken = false;
                for (int u : used) taken = taken || u == slot;
            }
            used[layer] = slot;
            const int mode = rng.below(3), b = layer == 0 ? 255 : rng.range(100, 230);
            const int cx = 160 + 16 * rng.range(0, 44), cy = 96 + 16 * rng.range(0, 52);
            const Image& im = images[static_cast<std::size_t>(slot)];
            for (int y = 0; y < kWinH; ++y)
                for (int x = 0; x < kWinW; ++x) {
                    const Rgb t = texel(im, src(cx - 160, x), src(cy - 88, y));
                    if (t == kMagenta) continue;
                    u8* p = c.at(x, y);
                    const int tc[3] = {t.r, t.g, t.b};
                    for (int i = 0; i < 3; ++i) {
                        const int d = p[i];
                        int v = d;
                        if (mode == 0) {
                            v = div255(tc[i] * b + d * (255 - b));
                        } else if (mode == 1) {
                            v = d + div255(tc[i] * b);
                        } else {
                            const int s = div255(tc[i] * b);
                            v = div255(s * s) + div255(d * (255 - s));
                        }
                        p[i] = static_cast<u8>(std::min(255, v));
                    }
                }
            std::printf("mix%d layer %d: slot %d mode %d level %d\n", frame, layer, slot, mode, b);
        }
        char name[64];
        std::snprintf(name, sizeof name, "/mix%d.png", frame);
        ok = write_file(dir + name, encode_rgb(kWinW, kWinH, c.px)) && ok;
    }
    return ok;
}

}  // namespace artgen
