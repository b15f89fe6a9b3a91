// The built-in pictures as committed: the facts the program relies on (sizes,
// formats, palettes, keyed and opaque slots, the twin slots, the atlas mark)
// and that the generator still makes exactly these bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "png_reader.h"

namespace {

using cw_test::decode_png;
using cw_test::Decoded;
using cw_test::read_bytes;

// The art images are numbered 0 to 41, and that number serves both as the slot and as the index
// into art(). The loops below visit every slot, so a new picture must be committed before this
// grows.
constexpr int kSlots = 42;
// Slots whose palette must hold no magenta. These 13 leave 42 - 13 = 29 keyed slots, the total the
// magenta test expects, so moving a slot in or out of this set means changing that number too.
const std::set<int> kOpaque = {9, 11, 12, 13, 19, 21, 23, 24, 26, 28, 29, 30, 39};

std::string asset_path(const std::string& name) {
    return std::string(CW_SOURCE_DIR) + "/assets/" + name;
}

// Pads the slot to two digits, so slot 7 gives "art07.png"; those nine characters and the
// terminator fit in the 16-byte buffer.
std::string art_name(int slot) {
    char name[16];
    std::snprintf(name, sizeof name, "art%02d.png", slot);
    return name;
}

// Every committed art image, decoded once for the whole suite.
const std::vector<Decoded>& art() {
    // A function-local static is filled on the first call, whichever test makes it. A picture that
    // fails to decode still takes its place with ok false, so index and slot stay equal and each
    // test has to check ok itself.
    static const std::vector<Decoded> images = [] {
        std::vector<Decoded> v;
        for (int s = 0; s < kSlots; ++s)
            v.push_back(decode_png(read_bytes(asset_path(art_name(s)))));
        return v;
    }();
    return images;
}

struct PaletteRule {
    int slot;
    std::size_t min, max;
};

// Returns the palette's size when no entry is pure magenta, so callers must compare the result
// with that size before using it as an index.
std::size_t magenta_index(const Decoded& d) {
    for (std::size_t i = 0; i < d.palette.size(); ++i)
        if (d.palette[i] == std::array<unsigned char, 3>{255, 0, 255}) return i;
    return d.palette.size();
}

TEST(ArtImages, AreSixteenColourIndexedSquaresWithoutTransparencyChunk) {
    for (int s = 0; s < kSlots; ++s) {
        SCOPED_TRACE(art_name(s));
        const Decoded& d = art()[static_cast<std::size_t>(s)];
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.width, 1024u);
        EXPECT_EQ(d.height, 1024u);
        // Colour type 3 is PNG's palette type, and a depth of 4 allows at most 16 colours. Both
        // describe the stored file, not the one byte per pixel it is unpacked to.
        EXPECT_EQ(d.colour_type, 3);
        EXPECT_EQ(d.bit_depth, 4);
        EXPECT_FALSE(d.has_trns);
    }
}

TEST(ArtImages, PaletteSizesMatchTheSlotsAndEveryEntryIsUsed) {
    std::vector<PaletteRule> rules;
    // One rule per slot, pushed in slot order, so that the assignments below replace the rule of
    // the slot they name.
    for (int s = 0; s < kSlots; ++s) rules.push_back({s, 6, 16});
    rules[34] = {34, 2, 2};
    rules[35] = {35, 2, 2};
    rules[36] = {36, 2, 2};
    rules[37] = {37, 4, 4};
    for (const PaletteRule& r : rules) {
        SCOPED_TRACE(art_name(r.slot));
        const Decoded& d = art()[static_cast<std::size_t>(r.slot)];
        ASSERT_TRUE(d.ok);
        EXPECT_GE(d.palette.size(), r.min);
        EXPECT_LE(d.palette.size(), r.max);
        std::vector<long> used(d.palette.size(), 0);
        for (unsigned char p : d.pixels) {
            // This has to stop the test before the next line, which would otherwise count outside
            // the vector.
            ASSERT_LT(p, d.palette.size());
            ++used[p];
        }
        EXPECT_EQ(std::count(used.begin(), used.end(), 0L), 0) << "unused palette entries";
    }
}

TEST(ArtImages, MagentaHolesAreInExactlyTheKeyedSlots) {
    int keyed = 0;
    for (int s = 0; s < kSlots; ++s) {
        SCOPED_TRACE(art_name(s));
        const Decoded& d = art()[static_cast<std::size_t>(s)];
        ASSERT_TRUE(d.ok);
        const std::size_t m = magenta_index(d);
        if (kOpaque.count(s) != 0) {
            EXPECT_EQ(m, d.palette.size()) << "an opaque slot has magenta in its palette";
            continue;
        }
        ASSERT_LT(m, d.palette.size()) << "a keyed slot has no magenta";
        ++keyed;
        const auto holes =
            std::count(d.pixels.begin(), d.pixels.end(), static_cast<unsigned char>(m));
        // With 1024 x 1024 = 1048576 pixels, the bounds allow from 26215 to 734003 magenta pixels.
        const double share = static_cast<double>(holes) / static_cast<double>(d.pixels.size());
        EXPECT_GE(share, 0.025);
        EXPECT_LE(share, 0.70);
    }
    EXPECT_EQ(keyed, 29);
}

TEST(ArtImages, OnlySlots7And17AreTwins) {
    std::vector<std::vector<unsigned char>> files;
    for (int s = 0; s < kSlots; ++s) files.push_back(read_bytes(asset_path(art_name(s))));
    // The twins are compared as whole files, palette and compression included, while the loops
    // below compare only the decoded indices. Two pictures that differ in palette alone would
    // therefore fail there.
    EXPECT_EQ(files[7], files[17]);
    // Every other picture is its own design: no two share their pixels.
    for (int a = 0; a < kSlots; ++a) {
        for (int b = a + 1; b < kSlots; ++b) {
            // Since b always starts above a, the twins turn up only in this order.
            if (a == 7 && b == 17) continue;
            EXPECT_NE(art()[static_cast<std::size_t>(a)].pixels,
                      art()[static_cast<std::size_t>(b)].pixels)
                << art_name(a) << " and " << art_name(b);
        }
    }
}

TEST(Atlas, IsTransparentExceptAWhiteMarkInsideTheLogoRectangle) {
    const Decoded d = decode_png(read_bytes(asset_path("atlas.png")));
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.width, 512u);
    ASSERT_EQ(d.height, 512u);
    EXPECT_EQ(d.colour_type, 6);
    EXPECT_EQ(d.bit_depth, 8);
    long outside = 0, not_white = 0, dirty_clear = 0, solid = 0;
    for (unsigned y = 0; y < d.height; ++y) {
        for (unsigned x = 0; x < d.width; ++x) {
            // Four bytes a pixel, row after row: x 257, y 164 starts at (164 * 512 + 257) * 4 =
            // 336900.
            const unsigned char* p = &d.pixels[(static_cast<std::size_t>(y) * d.width + x) * 4];
            if (p[3] == 0) {
                dirty_clear += (p[0] | p[1] | p[2]) != 0;
                continue;
            }
            // Both ends count, which makes the rectangle 61 pixels wide and 11 high.
            const bool inside = x >= 257 && x <= 317 && y >= 164 && y <= 174;
            outside += !inside;
            not_white += p[0] != 255 || p[1] != 255 || p[2] != 255;
            // Partly transparent pixels are allowed inside the mark, but only full alpha counts
            // towards the minimum below.
            solid += p[3] == 255;
        }
    }
    EXPECT_EQ(outside, 0) << "visible atlas pixels outside x 257..317, y 164..174";
    EXPECT_EQ(not_white, 0);
    EXPECT_EQ(dirty_clear, 0) << "transparent pixels should be (0, 0, 0, 0)";
    EXPECT_GT(solid, 60) << "the wordmark should be there, drawn solid";
}

// Windows picks the icon of the size its display scale asks for (100 to
// 300 %); one it lacks is scaled from another and comes out blurred or
// blocky.
TEST(Icons, IcoHoldsPngEntriesAtEveryScalesSize) {
    const std::vector<unsigned char> ico = read_bytes(asset_path("icons/chromaweave.ico"));
    const unsigned sizes[] = {16, 20, 24, 32, 40, 48, 64, 96, 128, 256};
    const std::size_t count = std::size(sizes);
    // The header takes 6 bytes and each directory entry 16, so ten entries need 166 bytes. The
    // lambdas below index without a check and rely on this.
    ASSERT_GE(ico.size(), 6u + count * 16);
    auto u16 = [&](std::size_t at) { return ico[at] | ico[at + 1] << 8; };
    auto u32 = [&](std::size_t at) {
        return static_cast<std::size_t>(u16(at)) | static_cast<std::size_t>(u16(at + 2)) << 16;
    };
    // An ICO file opens with a reserved zero, then type 1 for icons, then the number of entries,
    // all little-endian.
    EXPECT_EQ(u16(0), 0);
    EXPECT_EQ(u16(2), 1);
    ASSERT_EQ(u16(4), static_cast<int>(count));
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = 6 + 16 * i;
        SCOPED_TRACE(sizes[i]);
        // The width is a single byte, which cannot hold 256, so the format writes 0 for it.
        EXPECT_EQ(ico[entry] == 0 ? 256u : ico[entry], sizes[i]);
        const std::size_t size = u32(entry + 8), offset = u32(entry + 12);
        // Must hold before the iterators below are formed, or they could run past the end of the
        // file's bytes.
        ASSERT_LE(offset + size, ico.size());
        const Decoded png = decode_png({ico.begin() + static_cast<long>(offset),
                                        ico.begin() + static_cast<long>(offset + size)});
        ASSERT_TRUE(png.ok);
        EXPECT_EQ(png.width, sizes[i]);
        EXPECT_EQ(png.height, sizes[i]);
        EXPECT_EQ(png.colour_type, 6);
    }
    const Decoded linux_icon = decode_png(read_bytes(asset_path("icons/chromaweave.png")));
    ASSERT_TRUE(linux_icon.ok);
    EXPECT_EQ(linux_icon.width, 256u);
    EXPECT_EQ(linux_icon.colour_type, 6);
}

#ifdef CW_ARTGEN
// The committed files are generated, not edited: running the generator again
// must give the very same bytes, or someone changed one without the other.
TEST(Generator, RemakesTheCommittedFilesByteForByte) {
    const std::filesystem::path out = std::filesystem::path(CW_BINARY_DIR) / "artgen-check";
    // Output left by an earlier run could otherwise pass for what this run made.
    std::filesystem::remove_all(out);
    const std::string command = std::string("\"") + CW_ARTGEN + "\" \"" + out.string() + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<std::pair<std::string, std::string>> pairs = {
        {"atlas.png", asset_path("atlas.png")},
        {"art.png", std::string(CW_SOURCE_DIR) + "/docs/art.png"},
        {"chromaweave.png", asset_path("icons/chromaweave.png")},
        {"chromaweave.ico", asset_path("icons/chromaweave.ico")}};
    for (int size : {16, 22, 24, 32, 48, 64, 128}) {
        const std::string name = "chromaweave-" + std::to_string(size) + ".png";
        pairs.emplace_back(name, asset_path("icons/" + name));
    }
    for (int s = 0; s < kSlots; ++s) pairs.emplace_back(art_name(s), asset_path(art_name(s)));
    for (const auto& [made, committed] : pairs) {
        SCOPED_TRACE(made);
        const std::vector<unsigned char> fresh = read_bytes((out / made).string());
        // read_bytes returns nothing for a file it cannot open, so without this a file missing on
        // both sides would compare as equal.
        ASSERT_FALSE(fresh.empty());
        EXPECT_TRUE(fresh == read_bytes(committed))
            << committed << " differs from a fresh run of artgen";
    }
    // A failed ASSERT leaves the test before this point, and the generated files then stay behind
    // for inspection.
    std::filesystem::remove_all(out);
}
#endif

}  // namespace
