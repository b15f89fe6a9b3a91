// Start-up and shut-down: the collections, the initialisation order, the
// desktop composition switch, and the orderly end of the program.
#include <cstdint>

#include "input/input.h"
#include "shell_fixture.h"

namespace cw::test {
namespace {

using LifecycleTest = ShellTest;

// Two lists get an entry before creation, so finding them empty afterwards shows that
// create_collections clears what was there and does not rely on a fresh Program.
TEST_F(LifecycleTest, CollectionsAreCreatedZeroFilledAtTheirSizes) {
    // Leftovers that creation must wipe.
    p.render.quad_list.add().colour = 7;
    p.art.layer_list.add().image = 3;
    create_collections(p);

    EXPECT_TRUE(p.render.quad_list.empty());
    EXPECT_TRUE(p.art.layer_list.empty());
    // The sizes are asserted, not just expected, because the loops below would pass without
    // checking anything if a collection came back empty.
    ASSERT_EQ(p.render.vertex_pool_large.size(), 6145u);
    ASSERT_EQ(p.render.vertex_pool_small.size(), 385u);
    ASSERT_EQ(p.catalogue.image_table.size(), 65u);
    ASSERT_EQ(p.art.image_in_use.size(), 65u);
    for (const ScreenVertex& v : p.render.vertex_pool_large) EXPECT_EQ(v.diffuse, 0u);
    for (const ImageSlot& slot : p.catalogue.image_table) {
        EXPECT_EQ(slot.image_data, nullptr);
        EXPECT_EQ(slot.texture, kNoTexture);
    }
    for (std::int32_t in_use : p.art.image_in_use) EXPECT_EQ(in_use, 0);
    EXPECT_EQ(p.render.draw_viewport.dvMinZ, 0.0f);
    EXPECT_EQ(p.render.draw_viewport.dvMaxZ, 1.0f);
}

// The order check covers everything recorded since the fixture was built, and other calls may fall
// between the listed ones. The fields are read before any step has run, so they are the values the
// first step starts from.
TEST_F(LifecycleTest, InitialisationRunsItsStepsInOrderAndSetsTheStartValues) {
    // The clock has to be set before initialise_program reads it. Start time and last frame time
    // must both show this one reading, which leaves elapsed_ms at 0.
    fake.now_ms = 123456;
    create_collections(p);
    initialise_program(p);

    const auto& c = fake.calls;
    EXPECT_TRUE(
        calls_in_order(c, {"desktop_size", "composition_enable 0", "file_read_all settings.ini",
                           "keyboard_setup", "timer_begin_period 2"}));
    EXPECT_EQ(find_call(c, "window_open"), -1) << "no display before the first step";
    // find_call matches prefixes, so this rules out display_open_windowed and
    // display_open_fullscreen alike.
    EXPECT_EQ(find_call(c, "display_open"), -1);

    const ShellState& s = p.shell;
    EXPECT_EQ(s.display_request, -1);
    EXPECT_EQ(s.device_ready, 0);
    EXPECT_EQ(s.minimize_request, 0);
    EXPECT_EQ(s.quit_requested, 0);
    EXPECT_EQ(s.render_this_frame, 1);
    EXPECT_EQ(s.start_time_ms, 123456u);
    EXPECT_EQ(s.last_frame_time_ms, 123456u);
    EXPECT_EQ(s.elapsed_ms, 0);
    EXPECT_EQ(s.exit_code, 0);
    // Settings defaults, as the shell sees them.
    EXPECT_EQ(s.windowed, 1);
    EXPECT_EQ(s.frame_skip, 1);
    EXPECT_EQ(p.display.window_width, 640);
    EXPECT_EQ(p.display.view_height, 282);
    EXPECT_EQ(p.render.background_colour, 0xFF000000u);

    // Creation leaves the vertices zero-filled, so the depth and rhw seen here come from
    // initialise_program, while x must still be 0. ASSERT stops at the first wrong vertex, where
    // EXPECT could report thousands, as the pools hold 6145 + 385 = 6530.
    for (const auto* pool : {&p.render.vertex_pool_large, &p.render.vertex_pool_small})
        for (const ScreenVertex& v : *pool) {
            ASSERT_EQ(v.z, 0.5f);
            ASSERT_EQ(v.rhw, 1.0f);
            ASSERT_EQ(v.x, 0.0f);
        }
}

TEST_F(LifecycleTest, TheArtGeneratorIsSeededFromThePlatform) {
    // Same seed, same draws; a different seed, a different run.
    auto draws_with_seed = [](std::uint64_t seed) {
        FakePlatform platform;
        platform.seed = seed;
        Program program{&platform};
        create_collections(program);
        initialise_program(program);
        std::vector<std::int32_t> out;
        // Eight draws with a wide bound are compared as a whole, so two seeds agreeing on a single
        // draw does not fail the inequality.
        for (int i = 0; i < 8; ++i) out.push_back(random(program, 1000000));
        return out;
    };
    EXPECT_EQ(draws_with_seed(5), draws_with_seed(5));
    EXPECT_NE(draws_with_seed(5), draws_with_seed(6));
}

// The width alone decides. A height of 768 without a width is dropped for the desktop's 1920 by
// 1080, while a width of 1024 without a height keeps the height at 0 and takes nothing from the
// desktop.
TEST_F(LifecycleTest, FullscreenSizeFallsBackToTheDesktopOnlyWhenTheWidthIsZero) {
    struct Case {
        const char* text;
        int width, height;
    } cases[] = {
        {"", 1920, 1080},
        {"Fullscreenheight=768\n", 1920, 1080},
        {"Fullscreenwidth=1024\n", 1024, 0},
        {"Fullscreenwidth=800\nFullscreenheight=600\n", 800, 600},
    };
    for (const Case& k : cases) {
        FakePlatform platform;
        // The settings must be in place before initialise_program, which reads the file.
        platform.files["settings.ini"] = bytes(k.text);
        Program program{&platform};
        create_collections(program);
        initialise_program(program);
        EXPECT_EQ(program.display.fullscreen_width, k.width) << k.text;
        EXPECT_EQ(program.display.fullscreen_height, k.height) << k.text;
    }
}

// Composition is switched off at start and on at exit only when the switch
// exists; a loaded library is freed either way.
TEST_F(LifecycleTest, CompositionSwitchFollowsWhatThePlatformHas) {
    struct Case {
        bool loads, has_switch;
        // This is the complete list of composition calls in a run, so an extra call fails as well
        // as a missing one. When the library does not load, the switch is not even asked for and
        // nothing is freed.
        std::vector<std::string> expected;
    } cases[] = {
        {true,
         true,
         {"composition_load", "composition_has_switch", "composition_enable 0",
          "composition_enable 1", "composition_free"}},
        {true, false, {"composition_load", "composition_has_switch", "composition_free"}},
        {false, true, {"composition_load"}},
    };
    for (const Case& k : cases) {
        FakePlatform platform;
        platform.composition_loads = k.loads;
        platform.composition_switch = k.has_switch;
        // The close request ends the loop, without which run_program would not return to the
        // checks.
        platform.window_events = {WindowEvent::close_request};
        Program program{&platform};
        EXPECT_EQ(run_program(program), 0);
        EXPECT_EQ(platform.calls_starting("composition_"), k.expected)
            << k.loads << " " << k.has_switch;
    }
}

TEST_F(LifecycleTest, ShutDownRunsInOrderAndEndsWithCodeZero) {
    struct Case {
        const char* text;
        // Any non-zero value counts as on here, as the -5 case shows.
        bool saves;
    } cases[] = {{"", false}, {"SavePrefsOnExit=1\n", true}, {"SavePrefsOnExit=-5\n", true}};
    for (const Case& k : cases) {
        FakePlatform platform;
        platform.files["settings.ini"] = bytes(k.text);
        platform.window_events = {WindowEvent::close_request};  // the close box on the first step
        Program program{&platform};
        EXPECT_EQ(run_program(program), 0) << k.text;

        const auto& c = platform.calls;
        // The searches below start at the close request, so calls made during start-up cannot
        // stand in for the shut-down ones.
        const int last_frame = find_call(c, "window_event close_request");
        ASSERT_GE(last_frame, 0);
        // The atlas made by the device set-up is the one texture to release.
        // Preferences are written after the textures go and before the
        // display closes.
        std::vector<std::string> order = {"texture_free 1",       "file_create preferences.ini",
                                          "display_close",        "timer_end_period 2",
                                          "composition_enable 1", "end_services"};
        if (!k.saves) {
            EXPECT_EQ(find_call(c, "file_create preferences.ini", last_frame), -1) << k.text;
            // Index 1 is the preferences file. The remaining five calls must still come in the
            // same order.
            order.erase(order.begin() + 1);
        }
        EXPECT_TRUE(calls_in_order(c, order, last_frame)) << k.text;
        // The first end_services after the close request must also be the final call recorded, so
        // nothing follows it and it is not repeated.
        EXPECT_EQ(find_call(c, "end_services", last_frame), static_cast<int>(c.size()) - 1)
            << "the services end last";
        // The window goes with the platform services, not before them.
        EXPECT_EQ(find_call(c, "window_close", last_frame), -1);
    }
}

// The key is already down before the program starts, so the first step sees it. The full screen
// still opens once, which shows that Escape does not cut that step short.
TEST_F(LifecycleTest, EscapeEndsTheProgramAfterItsStepRuns) {
    settings("Windowed=0\n");
    fake.set_key(DIK_ESCAPE, true);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(fake.count("display_open_fullscreen"), 1);
    EXPECT_EQ(fake.count("end_services"), 1);
    EXPECT_EQ(fake.keyboard_reads, 1) << "the first step was the last";
}

}  // namespace
}  // namespace cw::test
