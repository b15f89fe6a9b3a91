// The art layers through the recording fake: the opening state, a long
// seeded run against the invariants of spawning and retiring, the fade's
// colours, Escape, the button-1 switch, the logo fade and random(n).
#include "art/art.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "art/catalogue.h"
#include "fake/fake_platform.h"
#include "shell/shell.h"

namespace cw {
namespace {

// Copies the layers out in list order, newest last, so that a test can hold the state before a
// step against the state after it.
std::vector<ArtLayer> layers_of(const Program& p) {
    std::vector<ArtLayer> out;
    p.art.layer_list.for_each([&](const ArtLayer& l) { out.push_back(l); });
    return out;
}

// Each test starts from a program that has just entered the art and has not run a step: two
// opening layers stand and the next spawn is due at once. The seed is fixed, so a failure comes
// back the same way on the next run.
class ArtTest : public ::testing::Test {
protected:
    void SetUp() override {
        create_collections(p);
        setup_image_catalogue(p);
        p.display.view_height = 282;
        p.shell.elapsed_ms = 10000;  // past the logo fade unless a test wants it
        // Seeding comes before enter_art, so that the opening layers are the same on every run
        // too.
        seed_random(p, 20261218);
        enter_art(p);
    }

    // Replaces the layers with one of the given shape; no spawn for a while.
    ArtLayer& only_layer(int image, int remaining, int lifetime, int mode, int peak) {
        // The list and the marks beside it have to agree, so the in-use marks are reset by hand
        // and set again for the one layer. The wanted marks of the opening layers are left alone;
        // the tests that use this helper look only at their own image.
        p.art.layer_list.clear();
        std::fill(p.art.image_in_use.begin(), p.art.image_in_use.end(), 0);
        // A countdown of 0 would spawn in the very next step. The tests take at most two steps
        // after a call, so 100 keeps other layers out.
        p.art.spawn_countdown = 100;
        ArtLayer& l = p.art.layer_list.add();
        // The centre (200.01, 100.1) and the half width 80 are what the source rectangle in the
        // drawing test is worked out from.
        l = ArtLayer{image, remaining, lifetime, 200.01f, 100.1f, 80.0f, mode, peak};
        p.art.image_in_use[static_cast<std::size_t>(image)] = 1;
        p.catalogue.image_table[static_cast<std::size_t>(image)].wanted = 1;
        return l;
    }

    const ImageSlot& slot(int image) const {
        return p.catalogue.image_table[static_cast<std::size_t>(image)];
    }

    // Declared before the program, which is given its address: members are built in this order and
    // destroyed in the reverse one, so the platform outlives its user.
    test::FakePlatform fake;
    Program p{&fake};
};

TEST_F(ArtTest, OpensWithTwoLayersAndSpawnsTheThirdInTheFirstStep) {
    // Base and jitter give the ranges checked further down: 700 to 1200 steps for the countdown,
    // 2800 to 3400 for a lifetime.
    EXPECT_EQ(p.art.spawn_base, 700);
    EXPECT_EQ(p.art.spawn_jitter, 500);
    EXPECT_EQ(p.art.lifetime_base, 2800);
    EXPECT_EQ(p.art.lifetime_jitter, 600);
    EXPECT_EQ(p.art.window_size, 80);
    EXPECT_EQ(p.art.end_zoom, 1.0f);
    // The view height over the picture's width, 282 / 512, which keeps a layer's window in the
    // shape of the view.
    EXPECT_EQ(p.art.height_ratio, 0.55078125f);
    // At 0 a spawn is due, which is why the first update_art below adds the third layer.
    EXPECT_EQ(p.art.spawn_countdown, 0);

    std::vector<ArtLayer> opening = layers_of(p);
    ASSERT_EQ(opening.size(), 2u);
    // The opening layers start partway through their lives, with a quarter and a half left, so the
    // second is at its brightest when the art opens.
    EXPECT_EQ(opening[0].remaining, opening[0].lifetime / 4);
    EXPECT_EQ(opening[1].remaining, opening[1].lifetime / 2);
    EXPECT_NE(opening[0].image, opening[1].image);
    // Walks the whole table, so that a mark on an image no layer shows fails as well as a missing
    // one.
    for (int i = 0; i < kImageTableSize; ++i) {
        const int shown = (i == opening[0].image || i == opening[1].image) ? 1 : 0;
        EXPECT_EQ(p.art.image_in_use[static_cast<std::size_t>(i)], shown) << i;
        EXPECT_EQ(slot(i).wanted, shown) << i;
    }

    update_art(p);
    std::vector<ArtLayer> after = layers_of(p);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0].remaining, opening[0].lifetime / 4 - 1);
    EXPECT_EQ(after[1].remaining, opening[1].lifetime / 2 - 1);
    // The new layer is stepped in the same update that spawns it, so it is never seen here with
    // its full lifetime.
    EXPECT_EQ(after[2].remaining, after[2].lifetime - 1);  // newest last
    EXPECT_GE(p.art.spawn_countdown, 700);
    EXPECT_LE(p.art.spawn_countdown, 1200);
    EXPECT_EQ(p.render.background_colour, 0xFF000000u);

    // The middle layer stands at mid-life: drawn at its peak.
    const std::uint32_t b = static_cast<std::uint32_t>(
        std::nearbyint(std::sin(static_cast<float>(after[1].remaining) * 3.1415927f /
                                static_cast<float>(after[1].lifetime)) *
                       static_cast<float>(after[1].peak)));
    // The step just taken moved the layer slightly past the top of the sine, and rounding may cost
    // one level, so one below the peak is accepted.
    EXPECT_GE(b + 1, static_cast<std::uint32_t>(after[1].peak));
}

// Entering again must start from nothing: the stray marks set here and the two layers from SetUp
// all have to go. Only totals are compared, because the new opening layers may themselves take
// image 5 or 40.
TEST_F(ArtTest, EnterArtForgetsEarlierWantedImages) {
    p.catalogue.image_table[5].wanted = 1;
    p.catalogue.image_table[40].wanted = 1;
    p.art.image_in_use[40] = 1;
    enter_art(p);
    int wanted = 0, in_use = 0;
    for (int i = 0; i < kImageTableSize; ++i) {
        wanted += slot(i).wanted;
        in_use += p.art.image_in_use[static_cast<std::size_t>(i)];
    }
    EXPECT_EQ(wanted, 2);
    EXPECT_EQ(in_use, 2);
    EXPECT_EQ(p.art.layer_list.size(), 2u);
}

// A long seeded run checked step by step against what must always hold.
TEST_F(ArtTest, LongRunKeepsTheSpawnAndRetireInvariants) {
    // At about 951 steps between spawns this makes some 210 of them, well above the 150 asked for
    // at the end.
    constexpr int kSteps = 200000;
    std::vector<int> intervals;
    std::set<int> lifetimes_seen, xs, ys, modes;
    int last_spawn = -1, spawns = 0, max_layers = 0, peak_min = 999, peak_max = 0;

    for (int step = 0; step < kSteps; ++step) {
        const std::size_t before = p.art.layer_list.size();
        update_art(p);
        std::vector<ArtLayer> live = layers_of(p);
        // A layer is on the list for at most 3399 steps and spawns are at least 701 apart. Spawns
        // at 0, 701, 1402, 2103 and 2804 can overlap, but by 3505 the first is gone, so five is
        // the limit.
        ASSERT_LE(live.size(), 5u) << "step " << step;
        max_layers = std::max(max_layers, static_cast<int>(live.size()));

        // A spawn is the newest layer, one step into its life.
        const bool spawned = !live.empty() && live.back().remaining == live.back().lifetime - 1;
        if (spawned) {
            const ArtLayer& l = live.back();
            ++spawns;
            // The first spawn has no predecessor, so intervals holds one entry fewer than spawns.
            if (last_spawn >= 0) intervals.push_back(step - last_spawn);
            last_spawn = step;
            ASSERT_GE(l.lifetime, 2800);
            ASSERT_LE(l.lifetime, 3400);
            lifetimes_seen.insert(l.lifetime);
            EXPECT_EQ(l.half_width, 80.0f);
            // Centres lie at a grid point plus 0.01 across and 0.1 down. Taking the offset off and
            // rounding gives the whole number, and the exact comparison below proves that nothing
            // else was added.
            const float gx = l.centre_x - 0.01f, gy = l.centre_y - 0.1f;
            const int x = static_cast<int>(std::lround(gx)), y = static_cast<int>(std::lround(gy));
            ASSERT_EQ(l.centre_x, static_cast<float>(x) + 0.01f);
            ASSERT_EQ(l.centre_y, static_cast<float>(y) + 0.1f);
            ASSERT_EQ(x % 8, 0);
            ASSERT_EQ(y % 8, 0);
            // With a half width of 80, centres from 80 to 432 keep the window inside a picture 512
            // wide. Down the picture the half height is 44.0625, so 48 to 464 stays inside as
            // well.
            ASSERT_GE(x, 80);
            ASSERT_LE(x, 432);
            ASSERT_GE(y, 48);
            ASSERT_LE(y, 464);
            xs.insert(x);
            ys.insert(y);
            modes.insert(l.blend_mode);
            peak_min = std::min(peak_min, l.peak);
            peak_max = std::max(peak_max, l.peak);
            // One step into its life the sine is about pi / 3000, and even a peak of 255 gives
            // 0.27, which rounds to 0. Mode 0 carries brightness in the alpha over white; the
            // other modes carry it in the grey with full alpha.
            EXPECT_EQ(slot(l.image).colour, l.blend_mode == 0 ? 0x00FFFFFFu : 0xFF000000u)
                << "a new layer is drawn at brightness 0";
        } else {
            // A step without a spawn may retire layers but not add one; this also catches a new
            // layer that the test for a spawn would miss.
            ASSERT_LE(live.size(), before) << "a layer appeared without a spawn, step " << step;
        }

        // No image twice; image_in_use, wanted and the pending draws all
        // describe exactly the live layers.
        std::vector<int> shown(kImageTableSize, 0);
        // Builds the expected marks from the list itself; the loop after it holds all three sets
        // of marks against them, slot by slot.
        for (const ArtLayer& l : live) {
            ASSERT_EQ(shown[static_cast<std::size_t>(l.image)], 0) << "image twice, step " << step;
            shown[static_cast<std::size_t>(l.image)] = 1;
            // A layer at 0 must already be off the list when the step ends.
            ASSERT_GE(l.remaining, 1);
        }
        for (int i = 0; i < kImageTableSize; ++i) {
            const std::size_t s = static_cast<std::size_t>(i);
            ASSERT_EQ(p.art.image_in_use[s], shown[s]) << "slot " << i << ", step " << step;
            ASSERT_EQ(p.catalogue.image_table[s].wanted, shown[s]) << i;
            ASSERT_EQ(p.catalogue.image_table[s].draw_pending, shown[s]) << i;
            // Left set, the mark would still be there in the next step and hide a layer that was
            // not drawn.
            p.catalogue.image_table[s].draw_pending = 0;  // as the renderer does
        }
    }

    ASSERT_FALSE(intervals.empty());
    // A countdown of n puts the next spawn n + 1 steps later, so 700 to 1200 becomes 701 to 1201,
    // with its middle at 951. Over some 210 spawns the mean strays by about 10, so 40 leaves ample
    // room.
    EXPECT_GE(*std::min_element(intervals.begin(), intervals.end()), 701);
    EXPECT_LE(*std::max_element(intervals.begin(), intervals.end()), 1201);
    double mean = 0;
    for (int i : intervals) mean += i;
    mean /= static_cast<double>(intervals.size());
    EXPECT_NEAR(mean, 951.0, 40.0);
    EXPECT_GT(spawns, 150);
    EXPECT_GE(max_layers, 4);
    EXPECT_EQ(modes, (std::set<int>{0, 1, 2}));
    EXPECT_GE(peak_min, 128);
    EXPECT_LE(peak_max, 255);
    // The grid has 45 columns and 53 rows. A run of this length need not reach them all, so the
    // bounds are lower here and the next test checks the full count.
    EXPECT_GT(xs.size(), 30u);
    EXPECT_GT(ys.size(), 35u);
}

// The positions alone, over many more spawns than a run makes: the whole
// grid is reached, and nothing past its ends.
TEST_F(ArtTest, SpawnedWindowsCoverTheWholeGrid) {
    std::set<int> xs, ys;
    for (int i = 0; i < 20000; ++i) {
        // Calls the spawn directly, without steps between, and undoes it at the end of each round.
        // Giving back both the layer and its image keeps the table from running out of free
        // images.
        spawn_layer(p);
        ArtLayer& l = *p.art.layer_list.current();
        // Truncation drops the 0.01 and the 0.1, leaving the grid point.
        xs.insert(static_cast<int>(l.centre_x));
        ys.insert(static_cast<int>(l.centre_y));
        p.art.image_in_use[static_cast<std::size_t>(l.image)] = 0;
        p.art.layer_list.remove_current();
    }
    EXPECT_EQ(xs.size(), 45u);  // 80, 88, ..., 432
    EXPECT_EQ(*xs.begin(), 80);
    EXPECT_EQ(*xs.rbegin(), 432);
    EXPECT_EQ(ys.size(), 53u);  // 48, 56, ..., 464
    EXPECT_EQ(*ys.begin(), 48);
    EXPECT_EQ(*ys.rbegin(), 464);
}

// Each case takes a single step, which lowers remaining before drawing: 1501 becomes 1500 of 3000,
// where the sine is 1 and a peak of 200 gives 0xC8. In mode 0 that is the alpha of 0xC8FFFFFF, in
// mode 1 each colour channel of 0xFFC8C8C8.
TEST_F(ArtTest, LayersAreDrawnAlongTheHalfSineInTheirBlendMode) {
    struct Case {
        int remaining_before, lifetime, mode, peak;
        std::uint32_t colour;
    };
    const Case cases[] = {
        {1501, 3000, 0, 200, 0xC8FFFFFFu},  // mid-life: the peak
        {1501, 3000, 1, 200, 0xFFC8C8C8u}, {1501, 3000, 2, 255, 0xFFFFFFFFu},
        {3000, 3000, 0, 255, 0x00FFFFFFu},                                  // one step in: 0
        {3000, 3000, 2, 255, 0xFF000000u}, {2, 3000, 1, 255, 0xFF000000u},  // the last drawn step
        {751, 3000, 0, 128, 0x5BFFFFFFu},  // sin(pi / 4) * 128 = 90.51 -> 91
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.remaining_before) + " mode " + std::to_string(c.mode));
        only_layer(7, c.remaining_before, c.lifetime, c.mode, c.peak);
        update_art(p);
        const ImageSlot& s = slot(7);
        EXPECT_EQ(s.colour, c.colour);
        EXPECT_EQ(s.draw_pending, 1);
        EXPECT_EQ(s.blend_mode, c.mode);
        // The window of 160 by 88.125 units around the centre, over the whole picture.
        EXPECT_FLOAT_EQ(s.src_x, 120.01f);
        // The height is 160 * 0.55078125 = 88.125, so the top edge lies 44.0625 above the centre.
        EXPECT_FLOAT_EQ(s.src_y, 100.1f - 44.0625f);
        EXPECT_FLOAT_EQ(s.src_w, 160.0f);
        EXPECT_FLOAT_EQ(s.src_h, 88.125f);
        EXPECT_EQ(s.dst_x, 0.0f);
        EXPECT_EQ(s.dst_y, 0.0f);
        EXPECT_EQ(s.dst_w, 512.0f);
        EXPECT_EQ(s.dst_h, 282.0f);
    }
}

// Follows the end of a life: 2 goes to 1 and is drawn, then 1 goes to 0 and the layer leaves the
// list without a draw, giving up its marks and its texture.
TEST_F(ArtTest, ALayerWithOneStepLeftIsDrawnThenRemovedUndrawn) {
    only_layer(12, 2, 2900, 0, 255);
    update_art(p);
    ASSERT_EQ(p.art.layer_list.size(), 1u);
    EXPECT_EQ(layers_of(p)[0].remaining, 1);
    EXPECT_EQ(slot(12).draw_pending, 1);

    // Give it a texture, as a rendered frame would have.
    ensure_textures(p);
    ASSERT_EQ(fake.textures.count(128 + 12), 1u);
    // Cleared so that the check after the next step sees only what that step asked for.
    p.catalogue.image_table[12].draw_pending = 0;

    update_art(p);
    EXPECT_TRUE(p.art.layer_list.empty());
    EXPECT_EQ(p.art.image_in_use[12], 0);
    EXPECT_EQ(slot(12).wanted, 0);
    EXPECT_EQ(slot(12).draw_pending, 0);
    EXPECT_EQ(fake.textures.count(128 + 12), 0u);
    // 140 is 128 + 12, the texture number of image 12. A count of exactly one also rules out a
    // second release.
    EXPECT_EQ(fake.count("texture_free 140"), 1);
}

TEST_F(ArtTest, EscapeReleasesEveryLayerAndStillSpawnsAndDraws) {
    const std::vector<ArtLayer> opening = layers_of(p);
    // The opening images need textures first, or there would be no release to count below.
    ensure_textures(p);
    p.input.escape_pressed = 1;
    update_art(p);

    EXPECT_EQ(p.shell.quit_requested, 1);
    for (const ArtLayer& l : opening)
        EXPECT_EQ(fake.count("texture_free " + std::to_string(128 + l.image)), 1);
    std::vector<ArtLayer> live = layers_of(p);
    // The spawn was due in this step, so one fresh layer stands although both old ones were
    // released.
    ASSERT_EQ(live.size(), 1u);
    const ArtLayer& fresh = live[0];
    EXPECT_EQ(fresh.remaining, fresh.lifetime - 1);
    int in_use = 0, wanted = 0;
    for (int i = 0; i < kImageTableSize; ++i) {
        in_use += p.art.image_in_use[static_cast<std::size_t>(i)];
        wanted += slot(i).wanted;
    }
    EXPECT_EQ(in_use, 1);
    EXPECT_EQ(wanted, 1);
    EXPECT_EQ(p.art.image_in_use[static_cast<std::size_t>(fresh.image)], 1);
    EXPECT_EQ(slot(fresh.image).draw_pending, 1);
    EXPECT_EQ(slot(fresh.image).colour, fresh.blend_mode == 0 ? 0x00FFFFFFu : 0xFF000000u);
}

// In full screen neither the pointer nor the foreground matters. In a window the press counts only
// with both client coordinates known and the window in front; otherwise the request keeps its
// earlier value.
TEST_F(ArtTest, ButtonOneSwitchesInFullScreenAlwaysAndInAWindowOnlyOnOurClientArea) {
    struct Case {
        const char* name;
        int windowed;
        int client_x, client_y;
        bool foreground;
        int request_before, request_after;
    };
    const Case cases[] = {
        {"full screen", 0, -1, -1, false, 0, 1},
        {"full screen, request idle", 0, -1, -1, false, 3, 1},
        {"window, inside, in front", 1, 10, 20, true, 3, 1},
        {"window, pointer outside", 1, -1, -1, true, 3, 3},
        {"window, y unknown", 1, 10, -1, true, 3, 3},
        {"window, another window in front", 1, 10, 20, false, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p.shell.windowed = c.windowed;
        fake.window_open_now = true;
        fake.client_x = c.client_x;
        fake.client_y = c.client_y;
        fake.foreground = c.foreground;

        p.shell.display_request = c.request_before;
        p.input.button1_pressed = 0;
        // A step without the button comes first, so that a change after the second step can only
        // come from the press.
        update_art(p);
        EXPECT_EQ(p.shell.display_request, c.request_before) << "no press, no switch";

        p.input.button1_pressed = 1;
        update_art(p);
        EXPECT_EQ(p.shell.display_request, c.request_after);
    }
}

// The expected alphas follow (8192 - elapsed) / 64 rounded down: 0 gives 128, 1 gives 127, 4096
// gives 64 and 8129 gives 0. At 8191 the quad is still queued though its alpha is 0; from 8192 on
// there is none.
TEST_F(ArtTest, LogoFadesOutOverTheFirst8192Milliseconds) {
    struct Case {
        std::int64_t elapsed;
        bool queued;
        std::uint32_t alpha;
    };
    // Past 2^31 ms (24.9 days) and near 2^32 ms (49.7 days) of running, where
    // a 32-bit count turns negative or starts again, the fade stays over.
    const Case cases[] = {
        {0, true, 128},
        {1, true, 127},
        {64, true, 127},
        {4096, true, 64},
        {8128, true, 1},
        {8129, true, 0},
        {8191, true, 0},
        {8192, false, 0},
        {100000, false, 0},
        {std::int64_t{1} << 31, false, 0},
        {(std::int64_t{1} << 31) + 100000, false, 0},
        {(std::int64_t{1} << 32) - 100000, false, 0},
        {(std::int64_t{1} << 32) + 100, false, 0},
        {std::int64_t{60} * 24 * 3600 * 1000, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapsed);
        // Quads from the case before would otherwise be counted again.
        p.render.quad_list.clear();
        p.shell.elapsed_ms = c.elapsed;
        update_art(p);
        std::vector<QuadItem> quads;
        p.render.quad_list.for_each([&](const QuadItem& q) { quads.push_back(q); });
        ASSERT_EQ(quads.size(), c.queued ? 1u : 0u);
        if (!c.queued) continue;
        const QuadItem& q = quads[0];
        EXPECT_EQ(q.colour, c.alpha << 24 | 0x00FFFFFFu);
        EXPECT_EQ(q.src_x, 0.0f);
        EXPECT_EQ(q.src_y, 0.0f);
        EXPECT_EQ(q.src_w, 320.0f);
        EXPECT_EQ(q.src_h, 320.0f);
        EXPECT_EQ(q.dst_x, 0.0f);
        EXPECT_EQ(q.dst_y, 0.0f);
        EXPECT_EQ(q.dst_w, 512.0f);
        EXPECT_EQ(q.dst_h, 512.0f);
    }
}

TEST(Random, CoversZeroToNInclusiveUniformly) {
    test::FakePlatform fake;
    Program p{&fake};
    seed_random(p, 7);

    // Chi-square over 0..6: 6 degrees of freedom, 22.46 is the 0.1 % point.
    constexpr int kN = 6, kDraws = 70000;
    std::vector<int> counts(kN + 1, 0);
    for (int i = 0; i < kDraws; ++i) {
        // The bound is inclusive, so kN = 6 has seven outcomes, each expected 10000 times.
        const int r = random(p, kN);
        ASSERT_GE(r, 0);
        ASSERT_LE(r, kN);
        ++counts[static_cast<std::size_t>(r)];
    }
    const double expected = static_cast<double>(kDraws) / (kN + 1);
    double chi2 = 0;
    for (int c : counts) chi2 += (c - expected) * (c - expected) / expected;
    EXPECT_LT(chi2, 22.46);

    // Both ends are reached for the bounds the art uses.
    for (int n : {1, 2, 41, 127, 352, 420, 500, 600}) {
        // Starting each extreme at the opposite end means that 0 and n must really be drawn to
        // pass. With 200 draws per possible value, missing an end by chance is out of the
        // question.
        int lo = n, hi = 0;
        for (int i = 0; i < 200 * (n + 1); ++i) {
            const int r = random(p, n);
            lo = std::min(lo, r);
            hi = std::max(hi, r);
        }
        EXPECT_EQ(lo, 0) << n;
        EXPECT_EQ(hi, n) << n;
    }
    // With a bound of 0 the range holds a single value, so the call must work and give 0.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(random(p, 0), 0);
}

// The three programs share a platform and draw in turn, so equal sequences for a and b also show
// that the generator's state belongs to the program.
TEST(Random, ASeedGivesTheSameSequenceEverywhere) {
    test::FakePlatform fake;
    Program a{&fake}, b{&fake}, c{&fake};
    seed_random(a, 1);
    seed_random(b, 1);
    seed_random(c, 2);
    std::vector<int> first, second, other;
    for (int i = 0; i < 8; ++i) {
        first.push_back(random(a, 1000));
        second.push_back(random(b, 1000));
        other.push_back(random(c, 1000));
    }
    EXPECT_EQ(first, second);
    EXPECT_NE(first, other);
    // Pinned (worked out separately from the published xoroshiro128** and
    // splitmix64), so that a seeded render is the same picture on every platform.
    EXPECT_EQ(first, (std::vector<int>{817, 371, 274, 119, 667, 29, 68, 912}));
}

TEST(Random, AnUnseededGeneratorStillVaries) {
    test::FakePlatform fake;
    Program p{&fake};
    std::set<int> seen;
    for (int i = 0; i < 100; ++i) seen.insert(random(p, 41));
    // 100 draws over 42 values should show about 38 different ones; a generator stuck on a few
    // values stays far below 20.
    EXPECT_GT(seen.size(), 20u);
}

}  // namespace
}  // namespace cw
