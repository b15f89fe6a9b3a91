// create_texture: PNG streams into texture surfaces of the fake, checked
// pixel by pixel in the surface formats a display can have, and damaged
// streams that must leave nothing behind.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "art/catalogue.h"
#include "fake/fake_platform.h"
#include "png_fixture.h"
#include "shell/program.h"

namespace cw {
namespace {

using test::FakePlatform;
using test::FakeTexture;
using test::PngSpec;

struct Rgba {
    std::uint8_t r, g, b, a;
};

// One way a display can store a pixel. The expected value is computed apart from the masks, so a
// mistake in the conversion cannot hide in the expectation.
struct SurfaceFormat {
    const char* name;
    PixelFormat format;
    // The pixel a colour should become, written out by hand for each format.
    std::function<std::uint32_t(Rgba)> expect;
};

const SurfaceFormat kFormats[] = {
    {"x8r8g8b8", {32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0},
     [](Rgba c) { return std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b; }},
    {"r8g8b8", {24, 0x00FF0000, 0x0000FF00, 0x000000FF, 0},
     [](Rgba c) { return std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b; }},
    {"r5g6b5", {16, 0xF800, 0x07E0, 0x001F, 0},
     [](Rgba c) {
         // Keeps the top 5, 6 and 5 bits of the channels. Magenta (255, 0, 255) becomes 31 << 11 |
         // 31 = 0xF81F.
         return std::uint32_t(c.r >> 3) << 11 | std::uint32_t(c.g >> 2) << 5 | (c.b >> 3);
     }},
    {"x1r5g5b5", {16, 0x7C00, 0x03E0, 0x001F, 0},
     [](Rgba c) {
         // Green has only 5 bits here, so red moves down to bit 10 and magenta becomes 0x7C1F.
         return std::uint32_t(c.r >> 3) << 10 | std::uint32_t(c.g >> 3) << 5 | (c.b >> 3);
     }},
};

std::uint32_t argb(Rgba c) {
    return std::uint32_t{c.a} << 24 | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
}

// The surface pixel at (x, y), little-endian, `bytes` wide.
std::uint32_t texel(const FakeTexture& t, int bytes, int x, int y) {
    // Rows start width * 4 bytes apart whatever the pixel size. In a 13 wide surface of 2-byte
    // pixels, row 1 begins at byte 52, not 26.
    const std::uint8_t* at = t.pixels.data() + static_cast<std::size_t>(y) * t.width * 4 +
                             static_cast<std::size_t>(x) * bytes;
    std::uint32_t v = 0;
    // Puts the first byte lowest: the bytes 1F F8 read as 0xF81F.
    for (int i = 0; i < bytes; ++i) v |= std::uint32_t{at[i]} << (8 * i);
    return v;
}

class Texture : public ::testing::Test {
protected:
    // Declared before the program that is given its address, so it is built first and destroyed
    // last.
    FakePlatform fake;
    Program p{&fake};

    // The vector only lends its bytes for the call. Tests that don't care about the texture number
    // share 140, so they free it before the next round.
    TextureHandle create(const std::vector<std::uint8_t>& png, bool alpha, int number = 140) {
        return create_texture(p, number, ImageData{png.data(), png.size()}, alpha);
    }
    // Gives null when no texture is registered under the number. The map keeps ownership, so the
    // pointer must not be used after the texture is freed or replaced.
    const FakeTexture* live(int number) const {
        auto it = fake.textures.find(number);
        return it == fake.textures.end() ? nullptr : it->second.get();
    }
};

// --- synthetic images of every colour type ------------------------------------

struct Fixture {
    PngSpec spec;
    std::vector<Rgba> pixels;  // what each pixel is, in 8 bits per channel
    bool has_alpha;
};

// Scales a sample to 0 .. 255. The 2-bit values 0, 1, 2, 3 become 0, 85, 170, 255, while 16-bit
// samples just keep their high byte, as the reference decode does too.
std::uint8_t to8(std::uint16_t v, int depth) {
    if (depth == 16) return static_cast<std::uint8_t>(v >> 8);
    return static_cast<std::uint8_t>(v * 255 / ((1 << depth) - 1));
}

Fixture palette_fixture(int depth, int width, int height, bool interlaced, bool trns) {
    Fixture f;
    f.spec = {width, height, PNG_COLOR_TYPE_PALETTE, depth, interlaced, {}, {}, {}};
    // At 8 bits the palette stops at 200 entries instead of the possible 256; smaller depths use
    // every index they can express.
    int colours = depth == 8 ? 200 : 1 << depth;
    // The casts wrap modulo 256, which spreads the colours: entry 7 gets red 7 * 37 + 11 = 270,
    // stored as 14.
    for (int i = 0; i < colours; ++i)
        f.spec.palette.push_back({static_cast<std::uint8_t>(i * 37 + 11),
                                  static_cast<std::uint8_t>(255 - i * 13),
                                  static_cast<std::uint8_t>(i * 91)});
    // Entry 1 is the key colour. Index 1 exists even in a 1-bit palette, so every palette fixture
    // can carry magenta.
    f.spec.palette[1] = {255, 0, 255};
    if (trns) {
        // Entry 0 is fully transparent and the others take mixed alpha values, wrapping from entry
        // 9 on (261 is stored as 5).
        for (int i = 0; i < colours; ++i) f.spec.trns.push_back(static_cast<std::uint8_t>(i * 29));
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The x * y term makes the step between neighbours differ from row to row, so rows
            // that are mixed up or shifted show. With 16 colours, x = 4, y = 2 gives 30 % 16 = 14.
            int index = (x * 3 + y * 5 + x * y) % colours;
            f.spec.samples.push_back(static_cast<std::uint16_t>(index));
            const auto& c = f.spec.palette[static_cast<std::size_t>(index)];
            // Without transparency each pixel is expected opaque, and the alpha tests rely on
            // has_alpha to know which case applies.
            f.pixels.push_back(
                {c.r, c.g, c.b, trns ? f.spec.trns[static_cast<std::size_t>(index)] : std::uint8_t{255}});
        }
    f.has_alpha = trns;
    return f;
}

// Builds grey or RGB images, with or without alpha, whose samples stand in the pixels themselves.
// Samples must be pushed in the order PNG stores them: grey or R, G, B first, then alpha.
Fixture direct_fixture(int colour_type, int depth, int width, int height, bool interlaced) {
    Fixture f;
    f.spec = {width, height, colour_type, depth, interlaced, {}, {}, {}};
    bool grey = colour_type == PNG_COLOR_TYPE_GRAY || colour_type == PNG_COLOR_TYPE_GRAY_ALPHA;
    bool alpha = colour_type == PNG_COLOR_TYPE_GRAY_ALPHA || colour_type == PNG_COLOR_TYPE_RGB_ALPHA;
    int top = (1 << depth) - 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto sample = [&](int k) {
                // The modulo keeps the sample within the depth: at 2 bits, x = 1 in row 0 gives
                // 7919 % 4 = 3 for channel 0. The k term shifts each channel, so swapped channels
                // don't pass unseen.
                return static_cast<std::uint16_t>((x * 7919 + y * 104729 + k * 7777) % (top + 1));
            };
            Rgba c{};
            if (grey) {
                std::uint16_t v = sample(0);
                f.spec.samples.push_back(v);
                // Grey is expected back as three equal channels.
                c.r = c.g = c.b = to8(v, depth);
            } else {
                std::uint16_t r = sample(0), g = sample(1), b = sample(2);
                f.spec.samples.insert(f.spec.samples.end(), {r, g, b});
                c = {to8(r, depth), to8(g, depth), to8(b, depth), 255};
            }
            // Stays in force for the colour types without alpha; the others overwrite it below.
            c.a = 255;
            if (alpha) {
                std::uint16_t a = sample(3);
                f.spec.samples.push_back(a);
                c.a = to8(a, depth);
            }
            f.pixels.push_back(c);
        }
    f.has_alpha = alpha;
    return f;
}

struct FixtureCase {
    const char* name;
    Fixture fixture;
};

// Covers the depths, colour types and both interlace modes. Several widths leave the last byte of
// a row partly used, such as 13 pixels of 4 bits (52 bits) or 11 pixels of 1 bit, to catch errors
// at the row's end.
std::vector<FixtureCase> fixture_cases() {
    return {
        {"palette 4-bit, odd width", palette_fixture(4, 13, 5, false, false)},
        {"palette 4-bit, even width", palette_fixture(4, 16, 3, false, false)},
        {"palette 1-bit", palette_fixture(1, 11, 4, false, false)},
        {"palette 2-bit", palette_fixture(2, 9, 4, false, false)},
        {"palette 8-bit", palette_fixture(8, 21, 6, false, false)},
        {"palette 4-bit, interlaced", palette_fixture(4, 13, 9, true, false)},
        {"palette 4-bit with transparency", palette_fixture(4, 10, 4, false, true)},
        {"grey 2-bit", direct_fixture(PNG_COLOR_TYPE_GRAY, 2, 7, 3, false)},
        {"grey 16-bit", direct_fixture(PNG_COLOR_TYPE_GRAY, 16, 5, 3, false)},
        {"grey and alpha 8-bit", direct_fixture(PNG_COLOR_TYPE_GRAY_ALPHA, 8, 6, 4, false)},
        {"rgb 8-bit", direct_fixture(PNG_COLOR_TYPE_RGB, 8, 9, 4, false)},
        {"rgb 16-bit, interlaced", direct_fixture(PNG_COLOR_TYPE_RGB, 16, 10, 10, true)},
        {"rgba 8-bit, interlaced", direct_fixture(PNG_COLOR_TYPE_RGB_ALPHA, 8, 11, 9, true)},
        {"rgba 16-bit", direct_fixture(PNG_COLOR_TYPE_RGB_ALPHA, 16, 4, 4, false)},
    };
}

// Encodes each image once and creates it in every surface format with the alpha option off. In
// this mode even images with alpha must give a keyed surface without it.
TEST_F(Texture, EveryColourTypeArrivesInTheDisplayFormatsWithMagentaKeyed) {
    for (const auto& [name, fixture] : fixture_cases()) {
        std::vector<std::uint8_t> png = test::encode_png(fixture.spec);
        ASSERT_FALSE(png.empty()) << name;
        for (const auto& format : kFormats) {
            SCOPED_TRACE(std::string(name) + " in " + format.name);
            fake.texture_format = format.format;
            // Forgets the calls of earlier rounds, so the list compared below holds this round's
            // creation alone.
            fake.clear_calls();
            ASSERT_TRUE(create(png, false));
            const FakeTexture* t = live(140);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(fake.calls_starting("texture_create"),
                      std::vector<std::string>{"texture_create 140 " +
                                               std::to_string(fixture.spec.width) + " " +
                                               std::to_string(fixture.spec.height) + " 0"});
            ASSERT_TRUE(t->has_colour_key);
            // The key has to be magenta in the surface's own format, for example 0xF81F at r5g6b5,
            // or the keyed pixels would not match it.
            EXPECT_EQ(t->colour_key, format.expect({255, 0, 255, 0}));
            int bytes = format.format.bits_per_pixel / 8;
            int wrong = 0;
            for (int y = 0; y < t->height; ++y)
                for (int x = 0; x < t->width; ++x) {
                    Rgba c = fixture.pixels[static_cast<std::size_t>(y * t->width + x)];
                    c.a = 0;
                    // The counter rises only on a mismatch. The first three bad pixels are
                    // reported by position, and the rest are only counted, so a broken conversion
                    // doesn't flood the log.
                    if (texel(*t, bytes, x, y) != format.expect(c) && wrong++ < 3)
                        ADD_FAILURE() << "pixel " << x << "," << y;
                }
            EXPECT_EQ(wrong, 0);
            // Every round uses number 140 again, so the texture goes before the next one is made.
            free_texture(p, 140);
        }
    }
}

// With the option on, the image decides: alpha is kept where the PNG has it, from its colour type
// or from tRNS, and otherwise the surface falls back to the keyed form.
TEST_F(Texture, AlphaOptionKeepsTheImagesAlphaAndIsDroppedWithoutOne) {
    for (const auto& [name, fixture] : fixture_cases()) {
        SCOPED_TRACE(name);
        std::vector<std::uint8_t> png = test::encode_png(fixture.spec);
        fake.clear_calls();
        ASSERT_TRUE(create(png, true));
        const FakeTexture* t = live(140);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->alpha, fixture.has_alpha);
        EXPECT_EQ(t->has_colour_key, !fixture.has_alpha) << "only surfaces without alpha are keyed";
        int wrong = 0;
        for (int y = 0; y < t->height; ++y)
            for (int x = 0; x < t->width; ++x) {
                Rgba c = fixture.pixels[static_cast<std::size_t>(y * t->width + x)];
                // Surfaces without alpha hold 0 in the fourth byte, not the 255 the fixture lists
                // for an opaque pixel.
                if (!fixture.has_alpha) c.a = 0;
                if (texel(*t, 4, x, y) != argb(c) && wrong++ < 3)
                    ADD_FAILURE() << "pixel " << x << "," << y;
            }
        EXPECT_EQ(wrong, 0);
        free_texture(p, 140);
    }
}

// --- the built-in images ----------------------------------------------------

std::vector<std::uint8_t> embedded(int index) {
    const ImageData& image = embedded_images()[index];
    return std::vector<std::uint8_t>(image.bytes, image.bytes + image.size);
}

TEST_F(Texture, ArtImagesMatchLibpngsOwnExpansionInEveryDisplayFormat) {
    // Slot 0, the two-colour and four-colour palettes, an opaque one, the last.
    for (int art_slot : {0, 9, 34, 37, 41}) {
        // Image 0 is the atlas, so art slot n sits at index n + 1: slot 41 is image 42.
        std::vector<std::uint8_t> png = embedded(art_slot + 1);
        test::ReferenceImage ref = test::reference_decode(png.data(), png.size());
        ASSERT_TRUE(ref.ok);
        // The 3-byte steps through the reference pixels below depend on this, hence a check that
        // stops the test.
        ASSERT_EQ(ref.channels, 3) << "art images carry no alpha";
        for (const auto& format : kFormats) {
            SCOPED_TRACE("slot " + std::to_string(art_slot) + " in " + format.name);
            fake.texture_format = format.format;
            int number = 128 + art_slot;
            ASSERT_TRUE(create(png, false, number));
            const FakeTexture* t = live(number);
            ASSERT_NE(t, nullptr);
            ASSERT_EQ(t->width, 1024);
            ASSERT_EQ(t->height, 1024);
            std::uint32_t key = format.expect({255, 0, 255, 0});
            EXPECT_EQ(t->colour_key, key);
            int bytes = format.format.bits_per_pixel / 8;
            int wrong = 0, keyed = 0, magenta = 0;
            for (int y = 0; y < 1024; ++y)
                for (int x = 0; x < 1024; ++x) {
                    const std::uint8_t* bgr = ref.pixels.data() + (y * 1024 + x) * 3;
                    // The reference stores B, G, R, so the channels are swapped back here.
                    Rgba c{bgr[2], bgr[1], bgr[0], 0};
                    std::uint32_t got = texel(*t, bytes, x, y);
                    if (got != format.expect(c)) ++wrong;
                    // Counts the pixels that will be seen through, whatever colour they came from.
                    if (got == key) ++keyed;
                    if (c.r == 255 && c.g == 0 && c.b == 255) ++magenta;
                }
            EXPECT_EQ(wrong, 0);
            // With 5 or 6 bits per channel, colours close to magenta fall onto the key as well:
            // (250, 3, 250) also becomes 0xF81F. Only from 24 bits up is the key met by exact
            // magenta alone.
            if (format.format.bits_per_pixel >= 24) {
                EXPECT_EQ(keyed, magenta);
            }
            if (art_slot == 9) {
                EXPECT_EQ(magenta, 0) << "slot 9 is opaque";
            }
            free_texture(p, number);
        }
    }
}

// The same image is created twice under one number, first with its alpha and then keyed, to show
// that the option and not the image decides when alpha is present.
TEST_F(Texture, AtlasKeepsItsAlphaWithTheOptionAndIsKeyedWithout) {
    std::vector<std::uint8_t> png = embedded(0);
    test::ReferenceImage ref = test::reference_decode(png.data(), png.size());
    ASSERT_TRUE(ref.ok);
    ASSERT_EQ(ref.channels, 4);

    ASSERT_TRUE(create(png, true, kAtlasTextureNumber));
    EXPECT_EQ(fake.calls_starting("texture_create"),
              std::vector<std::string>{"texture_create 1 512 512 1"});
    const FakeTexture* t = live(kAtlasTextureNumber);
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->has_colour_key);
    // One comparison can cover the whole image because 4-byte pixels fill the rows, leaving no
    // gaps on either side.
    EXPECT_EQ(std::memcmp(t->pixels.data(), ref.pixels.data(), ref.pixels.size()), 0)
        << "B G R A bytes as decoded";

    fake.clear_calls();
    // The first texture was not freed, so this creation takes over its number. The old pointer may
    // be dead by now and is fetched again below.
    ASSERT_TRUE(create(png, false, kAtlasTextureNumber));
    t = live(kAtlasTextureNumber);
    EXPECT_EQ(fake.calls_starting("texture_create"),
              std::vector<std::string>{"texture_create 1 512 512 0"});
    EXPECT_TRUE(t->has_colour_key);
    int wrong = 0;
    // Each step is one pixel: the three colour bytes must equal the reference, the alpha byte must
    // be cleared.
    for (std::size_t i = 0; i < ref.pixels.size(); i += 4)
        if (std::memcmp(&t->pixels[i], &ref.pixels[i], 3) != 0 || t->pixels[i + 3] != 0) ++wrong;
    EXPECT_EQ(wrong, 0) << "without the option the fourth byte is 0";
}

// --- damaged streams ------------------------------------------------------------

struct Damage {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> apply;
    bool decodes;
};

// Overwrites width and height, the first two fields of the IHDR data, which starts 8 bytes into
// the chunk. The CRC is made to match again, so it is the size that gets refused and not the
// checksum. The stream must still have its IHDR.
void set_ihdr_size(std::vector<std::uint8_t>& png, std::uint32_t width, std::uint32_t height) {
    auto chunks = test::png_chunks(png);
    const test::PngChunk* ihdr = test::find_chunk(chunks, "IHDR");
    test::put_be32(&png[ihdr->offset + 8], width);
    test::put_be32(&png[ihdr->offset + 12], height);
    test::fix_crc(png, *ihdr);
}

// Gives the position of the first data byte of the first IDAT, and its data length when asked. The
// stream must contain one.
std::size_t idat_data(const std::vector<std::uint8_t>& png, std::size_t* length = nullptr) {
    auto chunks = test::png_chunks(png);
    const test::PngChunk* idat = test::find_chunk(chunks, "IDAT");
    if (length) *length = idat->length;
    return idat->offset + 8;
}

// The untouched entry proves that the undamaged image does decode, so the failures come from the
// damage. An IEND without data is 12 bytes long, which is why cutting 12 removes exactly that
// chunk.
std::vector<Damage> damages() {
    return {
        {"untouched", [](auto&) {}, true},
        {"empty", [](auto& png) { png.clear(); }, false},
        {"not a PNG", [](auto& png) { png[1] = 'Q'; }, false},
        {"cut inside the signature", [](auto& png) { png.resize(6); }, false},
        {"cut after the signature", [](auto& png) { png.resize(8); }, false},
        {"cut inside IHDR", [](auto& png) { png.resize(20); }, false},
        {"cut inside the image data", [](auto& png) { png.resize(idat_data(png) + 100); }, false},
        {"cut at half", [](auto& png) { png.resize(png.size() / 2); }, false},
        {"IEND missing", [](auto& png) { png.resize(png.size() - 12); }, false},
        {"last byte missing", [](auto& png) { png.resize(png.size() - 1); }, false},
        {"flipped bytes in the image data",
         [](auto& png) {
             // The length has to be declared first: it is set to 0 before the call that fills it
             // in.
             std::size_t length = 0, at = idat_data(png, &length);
             // Hits four bytes a third of the way in, past the start of the compressed data. XOR
             // with a nonzero value changes every byte it touches.
             for (std::size_t i = length / 3; i < length / 3 + 4; ++i) png[at + i] ^= 0x5A;
         },
         false},
        {"flipped bytes in the image data, CRC made to match",
         [](auto& png) {
             std::size_t length = 0, at = idat_data(png, &length);
             for (std::size_t i = length / 3; i < length / 3 + 4; ++i) png[at + i] ^= 0x5A;
             // The chunk length was not altered, so walking the damaged stream still finds the
             // same IDAT. With its CRC matching again, the damage can show only in the compressed
             // data.
             auto chunks = test::png_chunks(png);
             test::fix_crc(png, *test::find_chunk(chunks, "IDAT"));
         },
         false},
        {"wrong CRC on IHDR", [](auto& png) { png[8 + 8 + 13] ^= 0x01; }, false},
        {"wrong CRC on IEND", [](auto& png) { png.back() ^= 0x01; }, false},
        {"huge declared size", [](auto& png) { set_ihdr_size(png, 100000, 100000); }, false},
        {"largest side allowed, far more pixels than the stream can hold",
         [](auto& png) { set_ihdr_size(png, 16384, 16384); }, false},
        {"zero width", [](auto& png) { set_ihdr_size(png, 0, 1024); }, false},
    };
}

// A failure may come after the surface was made, so the test doesn't forbid creating one: it
// demands that as many are freed as were created.
TEST_F(Texture, DamagedStreamsGiveNullAndLeaveNothingRegistered) {
    for (int index : {1, 0}) {  // art slot 0 (palette path) and the atlas (expansion path)
        for (const auto& damage : damages()) {
            SCOPED_TRACE(std::string(damage.name) + (index == 0 ? " (atlas)" : " (art)"));
            std::vector<std::uint8_t> png = embedded(index);
            damage.apply(png);
            fake.clear_calls();
            fake.textures_created = fake.textures_freed = 0;
            TextureHandle t = create_texture(p, 150, ImageData{png.data(), png.size()}, index == 0);
            if (damage.decodes) {
                EXPECT_TRUE(t);
                // Leaves the map empty for the damaged rounds that follow.
                free_texture(p, 150);
                continue;
            }
            EXPECT_FALSE(t);
            EXPECT_TRUE(fake.textures.empty());
            EXPECT_EQ(fake.textures_created, fake.textures_freed);
            // The key may be set only on an image that decoded to its end.
            EXPECT_EQ(fake.count("texture_set_colour_key"), 0);
        }
    }
}

// The declared size is 16384 * 16384, about 268 million pixels. Refusing it only after a surface
// was requested would already have cost the memory.
TEST_F(Texture, SizesTheStreamCannotHoldAreRefusedBeforeAnySurfaceIsAsked) {
    std::vector<std::uint8_t> png = embedded(1);
    set_ihdr_size(png, 16384, 16384);
    EXPECT_FALSE(create(png, false));
    EXPECT_EQ(fake.count("texture_create"), 0);
}

// Runs through the failures one after another. Each fault is switched off again before the next,
// so each refusal has a single cause.
TEST_F(Texture, SurfaceFailuresGiveNullAndFreeWhatWasCreated) {
    std::vector<std::uint8_t> png = embedded(1);

    fake.faults.texture_create_fails = true;
    EXPECT_FALSE(create(png, false));
    EXPECT_TRUE(fake.textures.empty());
    fake.faults.texture_create_fails = false;

    fake.faults.texture_lock_fails = true;
    fake.clear_calls();
    EXPECT_FALSE(create(png, false));
    // Here the creation succeeds and the lock fails, so exactly one free has to follow.
    EXPECT_EQ(fake.calls_starting("texture_free"), std::vector<std::string>{"texture_free 140"});
    EXPECT_TRUE(fake.textures.empty());
    fake.faults.texture_lock_fails = false;

    fake.texture_format = PixelFormat{8, 0, 0, 0, 0};  // a palette display: nothing to convert to
    EXPECT_FALSE(create(png, false));
    EXPECT_TRUE(fake.textures.empty());

    // An image with no bytes gives the null handle, and nothing gets registered.
    EXPECT_EQ(create_texture(p, 140, ImageData{nullptr, 0}, false), kNoTexture);
    EXPECT_TRUE(fake.textures.empty());
}

}  // namespace
}  // namespace cw
