// artgen: makes Chromaweave's built-in pictures.
//
//   artgen OUTDIR                 atlas.png, art00..art41.png, art.png (contact
//                                 sheet), chromaweave.png, chromaweave-N.png
//                                 (the smaller icons) and chromaweave.ico
//   artgen --windows OUTDIR [N..] viewing windows of the listed slots (all when
//                                 none are listed) as the program shows them,
//                                 plus a few blended frames
//
// Output is deterministic: the same bytes on every run and machine.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "designs.h"
#include "font.h"
#include "png.h"
#include "preview.h"

namespace artgen {
namespace {

// Set once by run_windows before make_all starts its threads, so the workers only read it. While
// true, a failed check is still printed but no longer ends the run, and keyed slots report their
// share of holes.
bool g_verbose = false;

// Judges one finished picture against the rules of its slot. Failures only clear ok and the checks
// carry on, so one run can report several problems for the same slot; make_all decides what a
// false result leads to.
bool check(int slot, const Image& im) {
    bool ok = true;
    auto fail = [&](const char* what) {
        std::fprintf(stderr, "artgen: slot %d (%s): %s\n", slot,
                     catalogue()[static_cast<std::size_t>(slot)].name, what);
        ok = false;
    };
    const int n = static_cast<int>(im.pal.size());
    if (n < slot_min_colours(slot) || n > slot_max_colours(slot)) fail("wrong palette size");
    std::vector<long> used(16, 0);
    for (u8 p : im.px) {
        // Leaves at once, unlike the other checks: p is about to index used, and a half-finished
        // count would raise false reports of unused entries below.
        if (p >= n) {
            fail("pixel beyond the palette");
            return false;
        }
        ++used[p];
    }
    int magenta = -1;
    for (int i = 0; i < n; ++i) {
        if (used[static_cast<std::size_t>(i)] == 0) {
            fail("unused palette entry");
            std::fprintf(stderr, "  entry %d\n", i);
        }
        if (im.pal[static_cast<std::size_t>(i)] == kMagenta) {
            if (magenta >= 0) fail("magenta twice");
            magenta = i;
        }
    }
    if (slot_is_opaque(slot)) {
        if (magenta >= 0) fail("magenta in an opaque slot");
    } else if (magenta < 0) {
        fail("keyed slot without magenta");
    } else {
        // Share of keyed pixels in thousandths, rounded down: a quarter of the picture gives 250.
        // Anything from 30 to 680 passes, so both a nearly solid and a mostly empty keyed picture
        // are rejected.
        const long permille =
            used[static_cast<std::size_t>(magenta)] * 1000 / (static_cast<long>(kSize) * kSize);
        if (g_verbose) std::printf("slot %d: %d colours, %ld permille holes\n", slot, n, permille);
        if (permille < 30 || permille > 680) fail("magenta coverage out of range");
    }
    return ok;
}

// Makes the listed slots in parallel. The result is indexed by slot number and has kArtCount
// entries whatever the list holds, so slots not listed stay as default-constructed images. It is
// sized before the threads start and never grows, which keeps each worker's reference valid.
std::vector<Image> make_all(const std::vector<int>& slots) {
    std::vector<Image> images(static_cast<std::size_t>(kArtCount));
    std::atomic<std::size_t> next{0};
    std::atomic<bool> good{true};
    auto work = [&] {
        // The shared counter hands each list position to one worker, so slow pictures do not hold
        // up the rest. Which thread makes a picture does not matter, as the result goes to its
        // slot.
        for (std::size_t i = next++; i < slots.size(); i = next++) {
            const int slot = slots[i];
            Image& im = images[static_cast<std::size_t>(slot)];
            catalogue()[static_cast<std::size_t>(slot)].make(im);
            if (!check(slot, im)) good = false;
        }
    };
    // hardware_concurrency may return 0 when the count is unknown, so at least one worker is
    // forced; a machine with 12 threads uses 8.
    const unsigned count = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < count; ++t) pool.emplace_back(work);
    for (std::thread& t : pool) t.join();
    // Read only after every join, so all results are in. Without g_verbose a bad picture ends the
    // process here, before run_all has written any file.
    if (!good && !g_verbose) std::exit(1);
    return images;
}

// The maker's wordmark: "QUILLMOOR" in white inside the atlas rectangle
// x 257..317, y 164..174, with a faint one-pixel halo that stays inside it.
std::vector<u8> make_atlas() {
    constexpr int w = 512, h = 512;
    std::vector<u8> rgba(static_cast<std::size_t>(w) * h * 4, 0);
    const char* text = "QUILLMOOR";
    constexpr int x0 = 261, y0 = 166;  // 53 x 7 letters, centred in the rectangle
    // Letter pixels are marked here first and coloured later, so the halo pass counts only letters
    // and never its own output.
    std::vector<int> ink(static_cast<std::size_t>(w) * h, 0);
    for (int i = 0; text[i] != 0; ++i) {
        const Glyph* g = find_glyph(text[i]);
        // Glyphs are 5 x 7 and set 6 pixels apart, so nine letters span 9 * 6 - 1 = 53 columns, x
        // 261 to 313.
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 5; ++c)
                if (g->rows[static_cast<std::size_t>(r)][c] == '#')
                    ink[static_cast<std::size_t>((y0 + r) * w + x0 + i * 6 + c)] = 1;
    }
    // The outermost pixels are skipped so that the 3 x 3 neighbourhood below stays inside the
    // buffer.
    for (int y = 1; y < h - 1; ++y) {
        for (int x = 1; x < w - 1; ++x) {
            int alpha = 0;
            if (ink[static_cast<std::size_t>(y * w + x)] != 0) {
                alpha = 255;
            } else {
                int near = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        near += ink[static_cast<std::size_t>((y + dy) * w + x + dx)];
                // One letter pixel nearby gives alpha 42, two give 60, three 78, and four or more
                // reach the cap of 96, well below the letters' 255.
                if (near > 0) alpha = std::min(96, 24 + near * 18);
            }
            if (alpha == 0) continue;
            u8* p = &rgba[static_cast<std::size_t>(y * w + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<u8>(alpha);
        }
    }
    return rgba;
}

std::string art_name(const std::string& dir, int slot) {
    char name[32];
    std::snprintf(name, sizeof name, "/art%02d.png", slot);
    return dir + name;
}

int run_all(const std::string& dir) {
    std::filesystem::create_directories(dir);
    std::vector<int> slots;
    for (int s = 0; s < kArtCount; ++s) slots.push_back(s);
    const std::vector<Image> images = make_all(slots);
    bool ok = write_file(dir + "/atlas.png", encode_rgba(512, 512, make_atlas()));
    // The write stands to the left of && so it runs even after an earlier failure; one bad file
    // does not stop the others.
    for (int s = 0; s < kArtCount; ++s)
        ok = write_file(art_name(dir, s), encode_indexed4(images[static_cast<std::size_t>(s)])) &&
             ok;
    ok = write_contact_sheet(dir + "/art.png", images) && ok;
    ok = write_icons(dir, images) && ok;
    if (!ok) {
        std::fprintf(stderr, "artgen: cannot write to %s\n", dir.c_str());
        return 1;
    }
    return 0;
}

int run_windows(const std::string& dir, const std::vector<int>& wanted) {
    g_verbose = true;
    std::filesystem::create_directories(dir);
    std::vector<int> slots = wanted;
    if (slots.empty())
        for (int s = 0; s < kArtCount; ++s) slots.push_back(s);
    const std::vector<Image> images = make_all(slots);
    bool ok = true;
    for (int s : slots) ok = write_windows(dir, s, images[static_cast<std::size_t>(s)]) && ok;
    // Blended frames draw on the whole set of images, so they are made only when no slots were
    // listed and every entry has been filled.
    if (wanted.empty()) ok = write_mixes(dir, images) && ok;
    return ok ? 0 : 1;
}

}  // namespace
}  // namespace artgen

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "--windows") {
        std::vector<int> slots;
        for (std::size_t i = 2; i < args.size(); ++i) {
            const int s = std::atoi(args[i].c_str());
            if (s < 0 || s >= artgen::kArtCount) {
                std::fprintf(stderr, "artgen: no slot %s\n", args[i].c_str());
                return 2;
            }
            slots.push_back(s);
        }
        return artgen::run_windows(args[1], slots);
    }
    // A lone argument starting with a dash is taken for a mistyped option and gets the usage text,
    // not a directory of that name. Exit status 2 means bad arguments, 1 a failed run.
    if (args.size() == 1 && args[0][0] != '-') return artgen::run_all(args[0]);
    std::fprintf(stderr, "usage: artgen OUTDIR\n       artgen --windows OUTDIR [SLOT...]\n");
    return 2;
}
