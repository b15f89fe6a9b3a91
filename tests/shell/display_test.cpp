// Display geometry, opening, the system cursor, and the failure path.
#include <cstdint>
#include <limits>

#include "render/renderer.h"
#include "shell_fixture.h"

namespace cw::test {
namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

using DisplayTest = ShellTest;

TEST_F(DisplayTest, AspectModesGiveTheirRatiosViewHeightAndWindowHeight) {
    struct Case {
        int fullscreen_mode, internal_mode, desktop_w, desktop_h;
        float display_aspect, internal_aspect;
        int view_height, window_height;  // the window for width 640
    } cases[] = {
        {1, 1, 1920, 1080, 1.25f, 1.25f, 410, 512},
        {2, 2, 1920, 1080, 1.3333334f, 1.3333334f, 384, 480},
        {3, 3, 1920, 1080, 1.6f, 1.6f, 320, 400},
        {4, 4, 1920, 1080, 1.7777778f, 1.7777778f, 288, 360},
        {0, 5, 1920, 1080, 1.7777778f, 2.0f, 256, 320},
        {0, 6, 1920, 1080, 1.7777778f, 2.35f, 218, 272},
        {0, 7, 1920, 1080, 1.7777778f, 1.8181819f, 282, 352},
        // Automatic: the desktop's own ratio, for both.
        {0, 0, 1920, 1080, 1.7777778f, 1.7777778f, 288, 360},
        {9, 8, 1920, 1080, 1.7777778f, 1.7777778f, 288, 360},
        {-1, -7, 1280, 1024, 1.25f, 1.25f, 410, 512},
        {2, 0, 1920, 1080, 1.3333334f, 1.3333334f, 384, 480},
        // No usable desktop (nothing enumerated): the built-in 20:11 shape
        // instead of an infinite or NaN view space.
        {0, 0, 1920, 0, 1.8181819f, 1.8181819f, 282, 352},
        {0, 0, 0, 0, 1.8181819f, 1.8181819f, 282, 352},
        {0, 0, 0, 1080, 1.8181819f, 1.8181819f, 282, 352},
        {0, 4, 1920, 0, 1.8181819f, 1.7777778f, 288, 360},
        // A desktop one pixel wide is odd but computable; far enough, the
        // results clamp to the integer range.
        {0, 0, 1, 1080, 1.0f / 1080.0f, 1.0f / 1080.0f, 552960, 691200},
        {0, 0, 1, kMax, 1.0f / 2147483647.0f, 1.0f / 2147483647.0f, kMax, kMax},
    };
    for (const Case& k : cases) {
        FakePlatform platform;
        Program program{&platform};
        DisplayState& d = program.display;
        d.fullscreen_aspect_mode = k.fullscreen_mode;
        d.internal_aspect_mode = k.internal_mode;
        d.desktop_width = k.desktop_w;
        d.desktop_height = k.desktop_h;
        d.window_width = 640;
        program.shell.windowed = 1;
        program.shell.display_request = -1;
        reopen_display(program, false);

        SCOPED_TRACE(testing::Message() << k.fullscreen_mode << "/" << k.internal_mode << " on "
                                        << k.desktop_w << "x" << k.desktop_h);
        EXPECT_EQ(d.display_aspect, k.display_aspect);
        EXPECT_EQ(d.internal_aspect, k.internal_aspect);
        EXPECT_EQ(d.view_height, k.view_height);
        EXPECT_EQ(d.window_height, k.window_height);
        EXPECT_EQ(
            platform.count("window_open 640 " + std::to_string(k.window_height) + " Chromaweave"),
            1);
    }
}

TEST_F(DisplayTest, WindowHeightFollowsTheWidthAndStaysInRange) {
    struct Case {
        std::int32_t width;
        int internal_mode;
        std::int32_t height;
    } cases[] = {
        {641, 7, 353},  // 352.55, rounded up
        {1, 7, 1},      // 0.55
        {1, 1, 1},      // 0.8
        {2147483647, 1, 1717986918},
        {2147483647, 7, 1181115971},
        // No client area: the height follows to 0 rather than going negative
        // (or overflowing), and it is the platform's to refuse.
        {0, 7, 0},
        {-640, 7, 0},
        {kMin, 7, 0},
    };
    for (const Case& k : cases) {
        FakePlatform platform;
        Program program{&platform};
        program.display.window_width = k.width;
        program.display.internal_aspect_mode = k.internal_mode;
        program.shell.windowed = 1;
        open_display(program);
        EXPECT_EQ(program.display.window_height, k.height) << k.width << "/" << k.internal_mode;
        EXPECT_EQ(platform.count("display_open_windowed " + std::to_string(k.width) + " " +
                                 std::to_string(k.height)),
                  1);
    }
}

// A window a host gives (a preview's, a foreign one) is opened at exactly
// its size, whatever Windowwidth says, and the picture takes its shape.
TEST_F(DisplayTest, AHostsWindowIsOpenedAtItsOwnSizeAndFilled) {
    settings("Windowed = 0\r\nWindowwidth = 640\r\nInternalAspect = 7\r\n");
    p.host.window_width = 152;
    p.host.window_height = 112;
    p.host.toggle = false;
    start();
    step();
    EXPECT_EQ(fake.count("window_open 152 112"), 1);
    EXPECT_EQ(fake.count("display_open_windowed 152 112"), 1);
    EXPECT_FLOAT_EQ(p.display.internal_aspect, 152.0f / 112.0f);
    // Filled: the picture's 512 units span the width, its height the window's.
    compute_viewport(p);
    EXPECT_EQ(p.render.draw_viewport.dwWidth, 152u);
    EXPECT_EQ(p.render.draw_viewport.dwHeight, 112u);
    EXPECT_FLOAT_EQ(p.render.scale_x * 512.0f / p.display.internal_aspect, 112.0f);
}

// Asked to, a host's window keeps the picture's shape and boxes it as the
// full screen does, the window's shape standing for the screen's.
TEST_F(DisplayTest, AHostsWindowCanKeepThePicturesShape) {
    struct Case {
        int width, height, internal_mode;
        std::uint32_t x, y, w, h;
    } cases[] = {
        {800, 300, 7, 127, 0, 545, 300},  // wider than 20:11: bars at the sides
        {400, 400, 4, 0, 88, 400, 225},   // 16:9 in a square: bars above and below
        {640, 360, 0, 0, 0, 640, 360},    // "as the screen": the window's own shape
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.width) + "x" + std::to_string(k.height));
        FakePlatform platform;
        Program program{&platform};
        create_collections(program);
        program.host = hosted_window(k.width, k.height);
        program.host.keep_picture_shape = true;
        program.display.internal_aspect_mode = k.internal_mode;
        program.shell.windowed = 1;
        open_display(program);
        EXPECT_EQ(platform.count("display_open_windowed " + std::to_string(k.width) + " " +
                                 std::to_string(k.height)),
                  1);
        compute_viewport(program);
        const auto& v = program.render.draw_viewport;
        EXPECT_EQ(v.dwX, k.x);
        EXPECT_EQ(v.dwY, k.y);
        EXPECT_EQ(v.dwWidth, k.w);
        EXPECT_EQ(v.dwHeight, k.h);
    }
}

TEST_F(DisplayTest, ToggleFlipsWindowedInTwosComplement) {
    struct Case {
        std::int32_t before, after;
        bool window;  // reopens as a window
    } cases[] = {
        {1, 0, false}, {0, 1, true}, {2, -1, true}, {kMax, -2147483646, true}, {kMin, -kMax, true},
    };
    for (const Case& k : cases) {
        FakePlatform platform;
        Program program{&platform};
        create_collections(program);
        program.display.window_width = 640;
        program.display.internal_aspect_mode = 7;
        program.shell.windowed = k.before;
        program.shell.display_request = 3;
        reopen_display(program, true);
        EXPECT_EQ(program.shell.windowed, k.after) << k.before;
        EXPECT_EQ(platform.count("display_open_windowed"), k.window ? 1 : 0) << k.before;
        EXPECT_EQ(platform.count("display_open_fullscreen"), k.window ? 0 : 1) << k.before;
        // Only a window that was open is closed first.
        EXPECT_EQ(platform.count("window_close"), k.before != 0 ? 1 : 0) << k.before;
    }
}

TEST_F(DisplayTest, TheFirstOpenOnlyMarksTheRequestHandled) {
    p.shell.windowed = 1;
    p.shell.display_request = -1;
    p.display.window_width = 640;
    p.display.internal_aspect_mode = 7;
    reopen_display(p, false);
    EXPECT_EQ(p.shell.display_request, 3);
    EXPECT_EQ(p.shell.windowed, 1);
    EXPECT_EQ(fake.count("window_close"), 0);
    EXPECT_EQ(fake.count("texture_free"), 0);
}

TEST_F(DisplayTest, AFullScreenOpenClearsThreeTimesAndHidesTheCursor) {
    p.shell.windowed = 0;
    p.shell.device_ready = 1;
    p.display.fullscreen_width = 1280;
    p.display.fullscreen_height = 1024;
    p.display.vsync_mode = 1;
    p.display.refresh_rate = 75;
    open_display(p);

    const std::vector<std::string> expected = {
        "display_close",          "display_open_fullscreen 1280 1024 32 Chromaweave 1 75",
        "display_clear 00000000", "present",
        "display_clear 00000000", "present",
        "display_clear 00000000", "present",
        "cursor_visible 0",
    };
    EXPECT_EQ(fake.calls, expected);
    EXPECT_FALSE(fake.cursor_visible);
    EXPECT_EQ(p.shell.device_ready, 0);
}

TEST_F(DisplayTest, AWindowOpenDoesNotClearAndShowsTheCursor) {
    p.shell.windowed = 1;
    p.shell.device_ready = 1;
    p.display.window_width = 640;
    p.display.internal_aspect_mode = 7;
    fake.cursor_visible = false;
    open_display(p);

    const std::vector<std::string> expected = {
        "window_open 640 352 Chromaweave",
        "display_close",
        "display_open_windowed 640 352",
        "cursor_visible 1",
    };
    EXPECT_EQ(fake.calls, expected);
    EXPECT_TRUE(fake.cursor_visible);
    EXPECT_EQ(p.shell.device_ready, 0);
}

// The one reported failure: the message, then straight out with status 1,
// skipping the orderly shut-down (no preferences, no timer or composition
// restore), whether at the first step or after a toggle.
TEST_F(DisplayTest, AFailedOpenReportsAndEndsWithStatusOne) {
    struct Case {
        const char* name;
        const char* text;
        bool windowed_ok, fullscreen_ok;
        bool toggle;
    } cases[] = {
        {"window", "SavePrefsOnExit=1\n", false, true, false},
        {"full screen", "SavePrefsOnExit=1\nWindowed=0\n", true, false, false},
        {"full screen after a toggle", "SavePrefsOnExit=1\n", true, false, true},
        {"window after a toggle", "SavePrefsOnExit=1\nWindowed=0\n", false, true, true},
    };
    for (const Case& k : cases) {
        FakePlatform platform;
        platform.files["settings.ini"] = bytes(k.text);
        platform.faults.windowed_open_fails = !k.windowed_ok;
        platform.faults.fullscreen_open_fails = !k.fullscreen_ok;
        if (k.toggle) {
            // Open fine, then click on the picture: the toggle's open fails.
            platform.client_x = platform.client_y = 10;
            platform.faults.windowed_open_fails = platform.faults.fullscreen_open_fails = false;
            platform.faults.opens_before_all_fail = 1;
            platform.on_sleep = [](FakePlatform& f) { f.button[1] = true; };
        }
        Program program{&platform};
        const int code = run_program(program);
        SCOPED_TRACE(k.name);
        EXPECT_EQ(code, 1);
        const auto& c = platform.calls;
        const int box = find_call(c, "message_box Error | Can't initialize display.");
        ASSERT_GE(box, 0);
        const std::vector<std::string> tail(c.begin() + box + 1, c.end());
        EXPECT_EQ(tail, (std::vector<std::string>{"end_services"}));
        EXPECT_EQ(platform.count("file_create"), 0);
        EXPECT_EQ(platform.count("timer_end_period"), 0);
        EXPECT_EQ(platform.count("composition_enable 1"), 0);
        EXPECT_EQ(platform.count("composition_free"), 0);
        EXPECT_EQ(platform.display_opens, k.toggle ? 2 : 1);
    }
}

// A screen saver whose settings name a mode the display refuses opens the
// desktop's own mode at the default refresh rate instead, and the picture is
// laid out for it; only when that is refused too does it fail, and a program
// of its own never falls back.
TEST_F(DisplayTest, AScreenSaversRefusedModeFallsBackToTheDesktopsOwn) {
    struct Case {
        const char* name;
        const char* settings;
        bool screen_saver;
        bool desktop_refused;
        const char* opened;  // the last open's arguments; "" when it failed
    } cases[] = {
        {"refused size", "Fullscreenwidth=1024\nFullscreenheight=768\nRefreshRate=75\n", true,
         false, "display_open_fullscreen 1920 1080 32 Chromaweave 2 0"},
        {"the desktop's mode refused too", "Fullscreenwidth=1024\nFullscreenheight=768\n", true,
         true, ""},
        {"the desktop's own mode refused", "", true, true, ""},
        {"the program itself", "Windowed=0\nFullscreenwidth=1024\nFullscreenheight=768\n",
         false, false, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        FakePlatform platform;
        platform.files["settings.ini"] = bytes(k.settings);
        const bool desktop_refused = k.desktop_refused;
        platform.faults.fullscreen_mode_refused = [&platform, desktop_refused](int w, int h) {
            return desktop_refused || w != platform.desktop_w || h != platform.desktop_h;
        };
        platform.on_sleep = [](FakePlatform& f) { f.set_key(1, f.sleeps > 20); };  // Escape
        Program program{&platform};
        if (k.screen_saver) program.host = screen_saver_host(4);
        const int code = run_program(program);
        const auto& c = platform.calls;
        const int box = find_call(c, "message_box Error | Can't initialize display.");
        if (k.opened[0] == '\0') {
            EXPECT_EQ(code, 1);
            EXPECT_GE(box, 0);
            continue;
        }
        EXPECT_EQ(code, 0);
        EXPECT_LT(box, 0);
        const int opened = find_call(c, k.opened);
        ASSERT_GE(opened, 0);
        EXPECT_EQ(program.display.fullscreen_width, 1920);
        EXPECT_EQ(program.display.fullscreen_height, 1080);
        // The picture is laid out on the mode that opened: the whole 16:9
        // screen, bars above and below the 20:11 picture.
        EXPECT_GE(find_call(c, "SetViewport 0 12 1920 1056", opened), 0);
    }
}

TEST_F(DisplayTest, ExaminingTheDesktopsTakesThePrimarySize) {
    fake.desktop_w = 2560;
    fake.desktop_h = 1440;
    examine_desktops(p);
    EXPECT_EQ(p.display.desktop_width, 2560);
    EXPECT_EQ(p.display.desktop_height, 1440);
}

TEST_F(DisplayTest, PresentActivityAndCloseGoToThePlatform) {
    fake.active = false;
    EXPECT_FALSE(display_is_active(p));
    fake.active = true;
    EXPECT_TRUE(display_is_active(p));
    present_display(p);
    close_display(p);
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"present", "display_close"}));
}

}  // namespace
}  // namespace cw::test
