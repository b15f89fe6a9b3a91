// Thousands of losses and regains of the full-screen display. Every loss
// releases all textures once, every regain sets the device up again and the
// next rendered frame brings the live layers' textures back; across all of
// it every texture created is released or alive, never both, and never
// released twice.
//
// The cycles vary where they cut in: at the first step back (only the atlas
// made again), after a rendered frame (everything back), after runs long
// enough for layers to retire and spawn between losses; with one to four
// unfocused steps. Two causes of loss: the display's window deactivated from
// outside, and the program's own left Alt+Tab minimising it.
//
// 10000 cycles (4500 + 4500 deactivations, 1000 Alt+Tabs); under the
// sanitizers, where each texture decode costs several times as much, a tenth
// of that. CW_FOCUS_CYCLES sets the cycles of each of the three runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "input/input.h"
#include "reliability_support.h"

namespace cw::reliability {
namespace {

enum class Loss { deactivated, alt_tab };

// After a focused rendering step every live layer's texture and the atlas
// exist, registered under their numbers and held by their slots.
::testing::AssertionResult textures_back(const Program& p, const HeadlessPlatform& platform) {
    if (platform.texture(kAtlasTextureNumber) == nullptr || !p.catalogue.atlas_texture)
        return ::testing::AssertionFailure() << "no atlas after a rendered frame";
    for (int slot = 0; slot <= p.catalogue.last_image_index; ++slot) {
        const ImageSlot& s = p.catalogue.image_table[static_cast<std::size_t>(slot)];
        if (s.wanted == 0) continue;
        if (s.loaded == 0 || !s.texture ||
            platform.texture(kSlotTextureBase + slot) == nullptr)
            return ::testing::AssertionFailure()
                   << "slot " << slot << " of a live layer has no texture after a rendered frame";
    }
    return ::testing::AssertionSuccess();
}

// How a cycle spends its focused steps before the next loss.
enum class Cut {
    early,     // lost again at the first step back, before a frame is rendered
    rendered,  // lost after a rendered frame brought every texture back
    long_run,  // lost after more steps than two spawns can be apart
};

void lose_and_regain(Loss how, std::uint32_t seed, long default_cycles) {
    const long cycles = count_from_environment("CW_FOCUS_CYCLES",
                                               sanitized() ? default_cycles / 10 : default_cycles);
    TemporaryFolder folder;
    write_file("settings.ini", "Windowed = 0\r\n");
    HeadlessOptions options;
    options.desktop_width = 16;  // the full screen is the desktop's size: cheap frames
    options.desktop_height = 9;
    options.keyboard_available = true;
    options.random_seed = seed;
    HeadlessRun run{options};
    HeadlessPlatform& platform = run.platform;
    Program& p = run.program;
    run.start();
    std::minstd_rand schedule{seed};
    // Mostly early cuts: every regain costs the atlas's decode, every
    // rendered one all the art textures' too, and the early cut is the one
    // that finds a release of what was never made again.
    auto pick = [&]() {
        const unsigned r = static_cast<unsigned>(schedule() % 100);
        return r < 2 ? Cut::long_run : r < 20 ? Cut::rendered : Cut::early;
    };

    long spawns = 0;  // the countdown goes up only when it ran out and a layer spawned
    std::int32_t countdown = p.art.spawn_countdown;
    auto step = [&](const char* phase, long cycle) {
        ASSERT_TRUE(run.step()) << phase << ", cycle " << cycle;
        ASSERT_TRUE(art_and_textures_sound(p, platform)) << phase << ", cycle " << cycle;
        if (p.art.spawn_countdown > countdown) ++spawns;
        countdown = p.art.spawn_countdown;
    };

    long counts[3] = {};
    Cut cut = Cut::rendered;
    for (long cycle = 1; cycle <= cycles; ++cycle) {
        ++counts[static_cast<int>(cut)];
        // Focused. Alt+Tab needs one step of left Alt without Tab to arm it
        // after the last minimise, so its cycles have that step as well.
        const long spawns_before = spawns;
        const long extra = static_cast<long>(schedule() % 4);
        bool rendered = false;
        for (long i = 0;; ++i) {
            const bool enough = cut == Cut::early      ? i >= 1
                                : cut == Cut::rendered ? rendered && i >= 1 + extra
                                                       : i >= 1300 + extra * 150;
            if (enough) break;
            ASSERT_NO_FATAL_FAILURE(step("focused", cycle));
            if (how == Loss::alt_tab && i == 0) {
                EXPECT_EQ(p.shell.minimize_request, 0) << "armed again, cycle " << cycle;
                platform.set_key(DIK_LMENU, false);
            }
            if (p.shell.render_this_frame == 1) {
                rendered = true;
                ASSERT_TRUE(textures_back(p, platform)) << "cycle " << cycle;
            }
        }
        if (cut == Cut::early) {
            EXPECT_FALSE(rendered) << "cycle " << cycle;
            // Only the device set-up ran: the atlas is back, the art's are not.
            EXPECT_EQ(platform.textures_alive(), 1) << "cycle " << cycle;
        }
        if (cut == Cut::long_run) {
            EXPECT_GT(spawns, spawns_before) << "cycle " << cycle;
        }

        // The loss.
        if (how == Loss::deactivated) {
            platform.set_active(false);
        } else {
            const int minimised = platform.minimise_messages();
            platform.set_key(DIK_LMENU, true);
            platform.set_key(DIK_TAB, true);
            ASSERT_NO_FATAL_FAILURE(step("Alt+Tab", cycle));
            ASSERT_EQ(platform.minimise_messages(), minimised + 1) << "cycle " << cycle;
            platform.set_key(DIK_TAB, false);
        }

        // Unfocused: the textures go on the first step only. An early cut
        // next needs the regain to fall on a step that does not render.
        cut = pick();
        long unfocused = 1 + static_cast<long>(schedule() % 3);
        if (cut == Cut::early && how == Loss::deactivated &&
            ((p.shell.render_this_frame + unfocused) % 2) != 1)
            ++unfocused;
        int freed_after_first = 0;
        for (long i = 0; i < unfocused; ++i) {
            ASSERT_NO_FATAL_FAILURE(step("unfocused", cycle));
            ASSERT_EQ(platform.textures_alive(), 0) << "cycle " << cycle;
            ASSERT_EQ(p.shell.device_ready, 0) << "cycle " << cycle;
            if (i == 0) freed_after_first = platform.textures_freed();
            ASSERT_EQ(platform.textures_freed(), freed_after_first)
                << "released again on unfocused step " << i + 1 << ", cycle " << cycle;
        }
        if (cut == Cut::early && how == Loss::alt_tab) cut = Cut::rendered;

        platform.set_active(true);
    }

    EXPECT_TRUE(platform.message_boxes().empty());
    EXPECT_EQ(run.finish(), 0);
    EXPECT_EQ(platform.textures_alive(), 0);
    EXPECT_EQ(platform.textures_created(), platform.textures_freed());
    EXPECT_EQ(platform.stale_handle_uses(), 0);
    std::printf(
        "focus (%s): %ld losses and regains in %ld steps (%ld cut early, %ld after a "
        "rendered frame, %ld after a long run), %ld layers spawned, %d textures created "
        "and %d freed, %d minimise messages\n",
        how == Loss::deactivated ? "deactivated" : "Alt+Tab", cycles, run.steps, counts[0],
        counts[1], counts[2], spawns, platform.textures_created(), platform.textures_freed(),
        platform.minimise_messages());
}

// 10000 losses in all: two runs of deactivations from outside, one of the
// program's own Alt+Tab (dearer: its arming step renders a frame).
TEST(Focus, FullScreenDeactivatedAndActivatedAgain) { lose_and_regain(Loss::deactivated, 7, 4500); }

TEST(Focus, FullScreenDeactivatedAndActivatedAgainOtherSeed) {
    lose_and_regain(Loss::deactivated, 17, 4500);
}

TEST(Focus, FullScreenMinimisedByAltTabAndActivatedAgain) {
    lose_and_regain(Loss::alt_tab, 8, 1000);
}

}  // namespace
}  // namespace cw::reliability
