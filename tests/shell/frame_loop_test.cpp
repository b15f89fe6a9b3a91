// The paced frame loop: frame skipping, pacing on the wrapping millisecond
// clock, the close box, focus loss in full screen, minimising, toggling.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "input/input.h"
#include "shell_fixture.h"

namespace cw::test {
namespace {

using FrameLoopTest = ShellTest;

TEST_F(FrameLoopTest, FirstSkippingStepOpensSetsUpAndUpdatesButNeitherWaitsNorDraws) {
    fake.log_keyboard_reads = true;
    start();
    const int age = art_age();
    const std::uint32_t t0 = fake.now_ms;

    auto c = step();
    EXPECT_TRUE(calls_in_order(c, {"window_open 640 352 Chromaweave",
                                   "display_open_windowed 640 352", kSetupMark, "keyboard_read"}));
    EXPECT_EQ(art_age(), age + 1);
    EXPECT_EQ(fake.sleeps, 0);
    EXPECT_EQ(fake.now_ms, t0);
    EXPECT_EQ(count_calls(c, "present"), 0);
    EXPECT_EQ(count_calls(c, kRenderMark), 0);
    EXPECT_EQ(p.shell.render_this_frame, 0);
    EXPECT_EQ(p.shell.device_ready, 1);
    EXPECT_EQ(p.shell.display_request, 3);
    EXPECT_TRUE(p.render.quad_list.empty()) << "the logo quad is dropped with the step";

    // The second step waits out its 32 ms, presents, then renders.
    c = step();
    EXPECT_EQ(fake.now_ms, t0 + 32);
    EXPECT_EQ(p.shell.last_frame_time_ms, t0 + 32);
    EXPECT_EQ(p.shell.elapsed_ms, 32);
    const int present = find_call(c, "present");
    ASSERT_GE(present, 0);
    EXPECT_LT(present, find_call(c, kRenderMark));
    EXPECT_EQ(count_calls(c, kSetupMark), 0);
    EXPECT_EQ(art_age(), age + 2);
    EXPECT_TRUE(p.render.quad_list.empty());
}

// Steps that take no time of their own are released at the slot's edge:
// every 16 ms without frame skipping, every 32 ms on every second step with it.
TEST_F(FrameLoopTest, PacingReleasesStepsOnTheirSlots) {
    struct Case {
        const char* text;
        std::vector<std::uint32_t> release;  // clock after each step, from 1000
        std::vector<int> presents;           // presents in each step
        // What next_step_wait_ms says before each step: how long its pacing
        // will wait (a frame loop the system drives holds the step that long).
        std::vector<std::int32_t> waits;
    } cases[] = {
        {"FrameSkip=0\n", {1016, 1032, 1048, 1064, 1080}, {1, 1, 1, 1, 1}, {16, 16, 16, 16, 16}},
        {"FrameSkip=1\n", {1000, 1032, 1032, 1064, 1064}, {0, 1, 0, 1, 0}, {0, 32, 0, 32, 0}},
        {"FrameSkip=9\n", {1000, 1032, 1032, 1064, 1064}, {0, 1, 0, 1, 0}, {0, 32, 0, 32, 0}},
    };
    for (const Case& k : cases) {
        FakePlatform platform;
        platform.files["settings.ini"] = bytes(k.text);
        Program program{&platform};
        create_collections(program);
        initialise_program(program);
        setup_image_catalogue(program);
        enter_art(program);
        for (std::size_t i = 0; i < k.release.size(); ++i) {
            platform.clear_calls();
            const std::uint32_t before = platform.now_ms;
            const std::int32_t wait = next_step_wait_ms(program);
            EXPECT_EQ(wait, k.waits[i]) << k.text << " step " << i;
            run_frame(program);
            EXPECT_EQ(platform.now_ms, k.release[i]) << k.text << " step " << i;
            EXPECT_EQ(platform.now_ms, before + static_cast<std::uint32_t>(std::max(wait, 0)))
                << k.text << " step " << i;
            EXPECT_EQ(platform.count("present"), k.presents[i]) << k.text << " step " << i;
            EXPECT_EQ(platform.count(kRenderMark), k.presents[i]) << k.text << " step " << i;
        }
        EXPECT_EQ(program.shell.elapsed_ms, static_cast<std::int32_t>(k.release.back() - 1000));
    }
}

// The wait to the next slot keeps to the pacing's signed difference at its
// edges too, where the remainder no longer fits in 32 bits.
TEST_F(FrameLoopTest, TheWaitHoldsAtTheEdgesOfTheSignedDifference) {
    settings("FrameSkip=0\n");
    start();
    constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();
    struct Case {
        std::uint32_t passed;  // since the last paced step, as the clock counts
        std::int32_t wait;
    } cases[] = {
        {0, 16},
        {15, 1},
        {16, 0},
        {0x7FFFFFFFu, 0},
        {0x80000000u, kMost},
        {0x80000001u, kMost},
        {0xFFFFFFF0u, 32},
        {0xFFFFFFFFu, 17},
    };
    for (const Case& k : cases) {
        p.shell.last_frame_time_ms = fake.now_ms - k.passed;
        EXPECT_EQ(next_step_wait_ms(p), k.wait) << k.passed;
    }
}

TEST_F(FrameLoopTest, AnOverrunStepDoesNotWaitAndLostTimeIsNotMadeUp) {
    settings("FrameSkip=0\n");
    start();
    step();
    EXPECT_EQ(fake.now_ms, 1016u);

    fake.now_ms += 50;  // this step's work took 50 ms
    const int sleeps = fake.sleeps;
    step();
    EXPECT_EQ(fake.sleeps, sleeps) << "no wait after an overrun";
    EXPECT_EQ(p.shell.last_frame_time_ms, 1066u);

    step();  // a full slot after the late release, not a shortened one
    EXPECT_EQ(p.shell.last_frame_time_ms, 1082u);
}

TEST_F(FrameLoopTest, ReleaseTakesAFreshReadingAfterTheWait) {
    // With a clock that moves on every read, the release time is the reading
    // after the wait, not the one that ended it.
    settings("FrameSkip=0\n");
    start();
    fake.ms_per_clock_read = 3;
    const std::uint32_t last = p.shell.last_frame_time_ms;
    step();
    EXPECT_GE(p.shell.last_frame_time_ms - last, 16u);
    EXPECT_EQ(static_cast<std::uint32_t>(p.shell.elapsed_ms),
              p.shell.last_frame_time_ms - p.shell.start_time_ms);
}

TEST_F(FrameLoopTest, PacingCarriesOnAcrossTheClockWrap) {
    settings("FrameSkip=0\n");
    fake.now_ms = 0xFFFFFFF0u;
    start();
    for (int i = 1; i <= 4; ++i) {
        step();
        EXPECT_EQ(p.shell.last_frame_time_ms, 0xFFFFFFF0u + 16u * static_cast<std::uint32_t>(i));
        EXPECT_EQ(p.shell.elapsed_ms, 16 * i);
    }
    EXPECT_EQ(fake.sleeps, 64) << "one 1 ms sleep per millisecond waited, no stall at the wrap";
    EXPECT_EQ(p.shell.last_frame_time_ms, 48u);
}

TEST_F(FrameLoopTest, MonthsOfRunningKeepTheCountAndTheLogoGone) {
    // Steps that each come a quarter of the clock's range late: the count of
    // milliseconds goes through 2^31 and 2^32 and keeps growing, every late
    // step is one step (it waits not at all), and the logo never returns.
    settings("FrameSkip=0\n");
    start();
    for (int i = 0; i < 600; ++i) step();
    ASSERT_EQ(p.render.overlay_vertex_count, 0) << "the logo has faded after 9.6 s";
    const std::int64_t quarter = std::int64_t{1} << 30;
    std::int64_t expected = p.shell.elapsed_ms;
    for (int late = 1; late <= 9; ++late) {
        SCOPED_TRACE(late);
        fake.now_ms += static_cast<std::uint32_t>(quarter);
        const int sleeps = fake.sleeps;
        step();
        expected += quarter;
        EXPECT_EQ(p.shell.elapsed_ms, expected);
        EXPECT_EQ(fake.sleeps, sleeps) << "a late step does not wait";
        EXPECT_EQ(p.render.overlay_vertex_count, 0);
        step();
        expected += 16;
        EXPECT_EQ(p.shell.elapsed_ms, expected) << "the next step keeps its slot";
        EXPECT_EQ(fake.sleeps, sleeps + 16);
        EXPECT_EQ(p.render.overlay_vertex_count, 0);
    }
    EXPECT_GT(p.shell.elapsed_ms, std::int64_t{2} << 32);
}

TEST_F(FrameLoopTest, TheCloseBoxEndsTheLoopAfterAFullStep) {
    settings("FrameSkip=0\n");
    start();
    step();
    const int age = art_age();
    fake.window_events = {WindowEvent::other, WindowEvent::close_request, WindowEvent::other};
    const auto c = step();
    EXPECT_EQ(p.shell.quit_requested, 1);
    EXPECT_TRUE(fake.window_events.empty()) << "every pending event is drained";
    const int close_event = find_call(c, "window_event close_request");
    ASSERT_GE(close_event, 0);
    EXPECT_GT(find_call(c, kRenderMark), close_event);
    EXPECT_EQ(art_age(), age + 1);
}

TEST_F(FrameLoopTest, WindowEventsAreLeftToThePresentationInFullScreen) {
    settings("Windowed=0\n");
    start();
    fake.window_events = {WindowEvent::close_request};
    step();
    EXPECT_EQ(p.shell.quit_requested, 0);
    EXPECT_EQ(fake.window_events.size(), 1u);
}

TEST_F(FrameLoopTest, UnfocusedFullScreenIdlesWithoutTexturesAndSetsUpAgainOnReturn) {
    settings("Windowed=0\n");
    fake.log_keyboard_reads = true;
    start();
    step();
    step();  // rendered: the art textures now exist
    ASSERT_GT(fake.textures.size(), 1u);
    const int age = art_age();

    fake.active = false;
    int presents = 0;
    for (int i = 0; i < 4; ++i) {
        const auto c = step();
        EXPECT_EQ(count_calls(c, "sleep 40"), 1) << "step " << i;
        EXPECT_EQ(count_calls(c, kRenderMark), 0);
        EXPECT_EQ(count_calls(c, "keyboard_read"), 0);
        presents += count_calls(c, "present");
        if (i == 0) {
            EXPECT_GT(count_calls(c, "texture_free"), 1) << "atlas and art go at once";
            EXPECT_TRUE(fake.textures.empty());
        } else {
            EXPECT_EQ(count_calls(c, "texture_free"), 0) << "released once per loss, step " << i;
        }
    }
    EXPECT_EQ(presents, 2) << "presents keep the messages flowing on rendering steps";
    EXPECT_EQ(p.shell.device_ready, 0);
    EXPECT_EQ(art_age(), age) << "the art pauses";

    fake.active = true;
    const auto c = step();
    const int setup = find_call(c, kSetupMark);
    ASSERT_GE(setup, 0);
    EXPECT_LT(setup, find_call(c, "keyboard_read"));
    EXPECT_EQ(count_calls(c, "sleep 40"), 0);
    EXPECT_EQ(p.shell.device_ready, 1);
    EXPECT_EQ(art_age(), age + 1);
}

// A screen saver that loses the activation ends (status 0, through the
// shut-down) rather than idling where it can see no user.
TEST_F(FrameLoopTest, AScreenSaverEndsWhenItsFullScreenLosesTheActivation) {
    settings("Windowed=1\n");
    p.host.fullscreen_only = true;
    p.host.toggle = false;
    p.host.end_on_input_slack = 4;
    p.host.end_on_focus_loss = true;
    start();
    step();
    step();
    EXPECT_EQ(p.shell.quit_requested, 0);
    fake.active = false;
    const auto c = step();
    EXPECT_EQ(p.shell.quit_requested, 1);
    EXPECT_EQ(count_calls(c, "sleep 40"), 0);
}

TEST_F(FrameLoopTest, AWindowKeepsRunningBehindOtherWindows) {
    start();
    step();
    fake.active = false;
    fake.foreground = false;
    const int age = art_age();
    const auto c = step();
    EXPECT_EQ(count_calls(c, "sleep 40"), 0);
    EXPECT_EQ(count_calls(c, kRenderMark), 1);
    EXPECT_EQ(art_age(), age + 1);
}

TEST_F(FrameLoopTest, HoldingAltTabSendsOneMinimise) {
    settings("Windowed=0\n");
    start();
    step();
    fake.set_key(DIK_LMENU, true);
    fake.set_key(DIK_TAB, true);
    int sent = 0;
    for (int i = 0; i < 6; ++i) sent += count_calls(step(), "send_minimise");
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(p.shell.minimize_request, 2);

    // Tab released with Alt held re-arms it; the next press minimises again.
    fake.set_key(DIK_TAB, false);
    step();
    fake.set_key(DIK_TAB, true);
    EXPECT_EQ(count_calls(step(), "send_minimise"), 1);
}

TEST_F(FrameLoopTest, AToggleReplacesTheWindowByTheFullScreenAndBack) {
    start();
    step();
    fake.active = true;

    p.shell.display_request = 1;
    auto c = step();
    EXPECT_EQ(p.shell.windowed, 0);
    EXPECT_EQ(p.shell.display_request, 3);
    EXPECT_TRUE(
        calls_in_order(c, {"texture_free 1", "display_close", "window_close",
                           "display_open_fullscreen 1920 1080 32 Chromaweave 2 0", kSetupMark}))
        << "a new display gets a new device set-up";
    EXPECT_FALSE(fake.window_open_now);

    p.shell.display_request = 1;
    c = step();
    EXPECT_EQ(p.shell.windowed, 1);
    EXPECT_EQ(count_calls(c, "window_close"), 0) << "no window to close in full screen";
    const int reopen_window = find_call(c, "window_open 640 352 Chromaweave");
    ASSERT_GT(reopen_window, find_call(c, "display_close"));
    EXPECT_LT(reopen_window, find_call(c, "display_open_windowed 640 352"));
    EXPECT_TRUE(fake.window_open_now);
}

TEST_F(FrameLoopTest, OtherRequestValuesChangeNothing) {
    start();
    step();
    for (std::int32_t request : {0, 2, 3, 7}) {
        p.shell.display_request = request;
        const auto c = step();
        EXPECT_EQ(count_calls(c, "display_open"), 0) << request;
        EXPECT_EQ(count_calls(c, "display_close"), 0) << request;
        EXPECT_EQ(p.shell.display_request, request);
    }
}

TEST_F(FrameLoopTest, AWindowedValueOtherThanOneStartsAndStaysInAWindow) {
    settings("Windowed=2\n");
    start();
    auto c = step();
    EXPECT_GE(find_call(c, "display_open_windowed"), 0);

    p.shell.display_request = 1;
    c = step();
    EXPECT_EQ(p.shell.windowed, -1);
    const int close = find_call(c, "window_close");
    ASSERT_GE(close, 0);
    EXPECT_GT(find_call(c, "window_open 640 352"), close);
    EXPECT_GE(find_call(c, "display_open_windowed 640 352"), 0);
    EXPECT_EQ(count_calls(c, "display_open_fullscreen"), 0);
}

}  // namespace
}  // namespace cw::test
