// The input settings at hostile values, with the input actually moving.
// chromaweave-render has no keyboard and no pointer, so the settings torture
// through it never reaches the key bindings or the cursor arithmetic; here
// the same values meet held direction keys and a pointer roaming over the
// window, in a window and in full screen. The virtual cursor must stay a
// finite point of view space, and the program must keep running.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "input/input.h"
#include "reliability_support.h"

namespace cw::reliability {
namespace {

const char* const kInputKeys[] = {
    "Cursorspeed", "SwapButtons", "JoyCursor", "Key1",    "Key2",
    "KeyLeft",     "KeyRight",    "KeyUp",     "KeyDown", "WindowCursorScaling",
};
const char* const kValues[] = {
    "0",           "-1",          "1",    "255",   "256", "2147483647",
    "-2147483648", "99999999999", "1e40", "-1e40", "",    "not a number",
};
constexpr int kArrows[] = {203, 205, 200, 208};  // left, right, up, down

TEST(InputTorture, HostileInputSettingsWithKeysHeldAndThePointerMoving) {
    int runs = 0;
    for (const char* key : kInputKeys) {
        for (const char* value : kValues) {
            for (const bool windowed : {true, false}) {
                SCOPED_TRACE(std::string(key) + " = '" + value + "'" +
                             (windowed ? " in a window" : " in full screen"));
                TemporaryFolder folder;
                write_file("settings.ini", std::string(key) + " = " + value +
                                               "\r\nWindowwidth = 16\r\n" +
                                               (windowed ? "" : "Windowed = 0\r\n"));
                HeadlessOptions options;
                options.desktop_width = 16;
                options.desktop_height = 9;
                options.keyboard_available = true;
                HeadlessRun run{options};
                HeadlessPlatform& platform = run.platform;
                const Program& p = run.program;
                run.start();
                std::minstd_rand moves{static_cast<unsigned>(runs) + 1};
                for (long step = 1; step <= 300; ++step) {
                    // Direction keys in changing combinations, opposites included.
                    const unsigned held = static_cast<unsigned>(step / 7) % 16;
                    for (int i = 0; i < 4; ++i) platform.set_key(kArrows[i], (held >> i) & 1);
                    // The pointer wanders over the desktop, in and out of the window.
                    platform.set_pointer_desktop(static_cast<int>(moves() % 24) - 4,
                                                 static_cast<int>(moves() % 17) - 4);
                    ASSERT_TRUE(run.step()) << "step " << step;
                    ASSERT_TRUE(art_and_textures_sound(p, platform)) << "step " << step;
                    const float bottom = 512.0f / p.display.internal_aspect;
                    ASSERT_TRUE(std::isfinite(p.input.cursor_x) && std::isfinite(p.input.cursor_y))
                        << "step " << step;
                    ASSERT_GE(p.input.cursor_x, 0.0f);
                    ASSERT_LE(p.input.cursor_x, 512.0f);
                    ASSERT_GE(p.input.cursor_y, 0.0f);
                    ASSERT_LE(p.input.cursor_y, bottom);
                }
                EXPECT_EQ(p.shell.quit_requested, 0);
                EXPECT_EQ(run.finish(), 0);
                EXPECT_TRUE(platform.message_boxes().empty());
                ++runs;
            }
        }
    }
    EXPECT_EQ(runs, 10 * 12 * 2);
}

}  // namespace
}  // namespace cw::reliability
