// The whole program on the headless platform for a long run on its virtual
// clock: thousands of steps with the real subsystems, one display toggle
// through Alt+Return, and Escape to end it.
#include <gtest/gtest.h>

#include <cstdint>

#include "art/art.h"
#include "art/catalogue.h"
#include "input/input.h"
#include "platform/headless/headless_platform.h"
#include "shell/display.h"
#include "shell/program.h"
#include "shell/shell.h"

namespace cw {
namespace {

bool any_pixel_lit(const HeadlessPlatform& platform) {
    const FrameView frame = platform.front_buffer();
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            if (frame.at(x, y) != 0) return true;
    return false;
}

TEST(HeadlessRunTest, ThousandsOfStepsWithAToggleThenEscape) {
    HeadlessOptions options;
    // A small desktop keeps the software device's full-screen frames cheap;
    // the toggle comes early, so most of the run is spent there.
    options.desktop_width = 160;
    options.desktop_height = 90;
    options.keyboard_available = true;
    options.echo_message_boxes = false;
    options.clock_start_ms = 0xFFFF0000u;  // the clock wraps during the run
    HeadlessPlatform platform{options};
    Program p{&platform};

    ProgramRun run(p);
    run.start();

    constexpr int kSteps = 5000;
    constexpr int kToggleAt = 200;
    HeadlessPlatform::DisplayKind first_kind = HeadlessPlatform::DisplayKind::none;
    std::size_t most_layers = 0;
    int steps = 0;
    for (bool ended = false; !ended && steps < kSteps + 10;) {
        // Alt first (arms the toggle), Return on the next step, both let go later.
        if (steps == kToggleAt) platform.set_key(DIK_LMENU, true);
        if (steps == kToggleAt + 1) platform.set_key(DIK_RETURN, true);
        if (steps == kToggleAt + 3) {
            platform.set_key(DIK_RETURN, false);
            platform.set_key(DIK_LMENU, false);
        }
        if (steps == kSteps - 1) platform.set_key(DIK_ESCAPE, true);
        const StepResult result = run.step();
        ended = result.ended;
        ++steps;
        if (ended) {
            EXPECT_EQ(result.exit_code, 0);
        }
        if (steps == 1) first_kind = platform.display_kind();
        if (p.art.layer_list.size() > most_layers) most_layers = p.art.layer_list.size();
    }

    EXPECT_EQ(steps, kSteps) << "Escape ends the loop after its own step";
    EXPECT_NE(first_kind, HeadlessPlatform::DisplayKind::none);
    EXPECT_NE(platform.display_kind(), first_kind) << "the toggle switched the display";
    EXPECT_NE(platform.display_kind(), HeadlessPlatform::DisplayKind::none);
    EXPECT_EQ(platform.display_opens(), 2);
    EXPECT_TRUE(platform.message_boxes().empty());
    EXPECT_GE(p.shell.elapsed_ms, (kSteps - 2) * 16) << "paced on the virtual clock";
    EXPECT_GT(platform.presents(), kSteps / 2 - 10);
    EXPECT_GE(most_layers, 3u);
    EXPECT_LE(most_layers, 5u);
    EXPECT_TRUE(any_pixel_lit(platform)) << "the art reached the screen";

    EXPECT_EQ(run.finish(), 0);
    EXPECT_EQ(platform.display_kind(), HeadlessPlatform::DisplayKind::none);
    EXPECT_EQ(platform.textures_alive(), 0);
    EXPECT_EQ(platform.stale_handle_uses(), 0);
    EXPECT_EQ(platform.timer_periods_active(), 0);
    EXPECT_EQ(platform.services_ended(), 1);
}

// A window width of 0 gives a 0 by 0 window, which the platform refuses: the
// program reports it and ends with status 1, skipping the orderly shut-down.
TEST(HeadlessRunTest, AWindowWithNoWidthIsRefusedAndReported) {
    HeadlessOptions options;
    options.echo_message_boxes = false;
    HeadlessPlatform platform{options};
    Program p{&platform};
    ProgramRun run(p);
    run.start();
    p.shell.windowed = 1;
    p.display.window_width = 0;

    const StepResult result = run.step();
    EXPECT_TRUE(result.ended);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(platform.presents(), 0) << "the step stopped at the failure";
    EXPECT_EQ(platform.services_ended(), 0) << "the host ends the services";
    EXPECT_EQ(run.step().exit_code, 1) << "a run that ended stays ended";
    EXPECT_EQ(run.finish(), 1);
    EXPECT_EQ(p.display.window_height, 0);
    ASSERT_EQ(platform.message_boxes().size(), 1u);
    EXPECT_EQ(platform.message_boxes()[0], "Error: Can't initialize display.");
    EXPECT_EQ(platform.services_ended(), 1);
    EXPECT_EQ(platform.timer_periods_active(), 1) << "the shut-down steps were skipped";
}

}  // namespace
}  // namespace cw
