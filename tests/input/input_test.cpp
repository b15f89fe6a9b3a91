// The input step through the recording fake: edges, the swap, the left-Alt
// combinations, the virtual cursor in a window and in full screen, and the
// keyboard's failure paths.
#include "input/input.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "fake/fake_platform.h"

namespace cw {
namespace {

constexpr int kRightAlt = 184;
constexpr int kKeyZ = 44, kKeyX = 45;
constexpr int kLeft = 203, kRight = 205, kUp = 200, kDown = 208;

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // What the settings loader leaves in place with an empty settings file.
        p.input.Cursorspeed = 2.5f;
        p.input.JoyCursor = 1;
        p.input.Key1 = kKeyZ;
        p.input.Key2 = kKeyX;
        p.input.KeyLeft = kLeft;
        p.input.KeyRight = kRight;
        p.input.KeyUp = kUp;
        p.input.KeyDown = kDown;
        reset_input(p);
        setup_keyboard(p);

        p.shell.windowed = 1;
        p.shell.display_request = 3;
        p.display.window_width = 640;
        p.display.internal_aspect = 512.0f / 281.6f;
        p.display.fullscreen_width = 1920;
        p.display.fullscreen_height = 1080;
        p.display.display_aspect = 16.0f / 9.0f;
    }

    // Holds exactly these keys for the next step.
    void hold(std::initializer_list<int> keys) {
        for (auto& k : fake.keys) k = 0;
        for (int k : keys) fake.set_key(k, true);
    }

    // One step of the frame loop as far as input is concerned: a pending
    // request is taken up (1 becomes 3, 1 becomes 2 for minimising) before
    // the input is read again.
    void step() {
        if (p.shell.display_request == 1) {
            ++switches;
            p.shell.display_request = 3;
        }
        if (p.shell.minimize_request == 1) {
            ++minimises;
            p.shell.minimize_request = 2;
        }
        read_input(p);
    }

    // Takes up what the last step asked for.
    void settle() {
        if (p.shell.display_request == 1) ++switches, p.shell.display_request = 3;
        if (p.shell.minimize_request == 1) ++minimises, p.shell.minimize_request = 2;
    }

    test::FakePlatform fake;
    Program p{&fake};
    int switches = 0;
    int minimises = 0;
};

TEST_F(InputTest, ResetKeepsTheSettingsAndStartsThePointerOutside) {
    p.input.SwapButtons = 1;
    p.input.WindowCursorScaling = 1;
    p.input.cursor_x = 7.0f;
    p.input.escape_held = 1;
    reset_input(p);
    EXPECT_EQ(p.input.SwapButtons, 1);
    EXPECT_EQ(p.input.WindowCursorScaling, 1);
    EXPECT_EQ(p.input.JoyCursor, 1);
    EXPECT_EQ(p.input.Key1, kKeyZ);
    EXPECT_EQ(p.input.KeyDown, kDown);
    EXPECT_FLOAT_EQ(p.input.Cursorspeed, 2.5f);
    EXPECT_EQ(p.input.last_pointer_x, -1);
    EXPECT_EQ(p.input.last_pointer_y, 0);
    EXPECT_EQ(p.input.cursor_x, 0.0f);
    EXPECT_EQ(p.input.escape_held, 0);
}

TEST_F(InputTest, HeldEscapeAndHeldButtonGiveOneEdgePerPress) {
    const std::vector<int> held = {1, 1, 1, 0, 1, 1};
    std::vector<int> escape_edges, button_edges;
    for (int down : held) {
        if (down)
            hold({DIK_ESCAPE});
        else
            hold({});
        fake.button[1] = down != 0;
        step();
        escape_edges.push_back(p.input.escape_pressed);
        button_edges.push_back(p.input.button1_pressed);
    }
    const std::vector<int> expected = {1, 0, 0, 0, 1, 0};
    EXPECT_EQ(escape_edges, expected);
    EXPECT_EQ(button_edges, expected);
}

TEST_F(InputTest, BoundKeysActAsButtonsAndSwapButtonsExchangesBoth) {
    struct Case {
        int swap;
        bool left, right;
        int key;
        int pressed1, pressed2;
    };
    const Case cases[] = {
        {0, true, false, 0, 1, 0},      {0, false, true, 0, 0, 1},
        {0, false, false, kKeyZ, 1, 0}, {0, false, false, kKeyX, 0, 1},
        {1, true, false, 0, 0, 1},      {1, false, true, 0, 1, 0},
        {1, false, false, kKeyZ, 0, 1}, {1, false, false, kKeyX, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("swap " + std::to_string(c.swap) + " key " + std::to_string(c.key) + " left " +
                     std::to_string(c.left) + " right " + std::to_string(c.right));
        test::FakePlatform f;
        Program q{&f};
        q.input.Key1 = kKeyZ;
        q.input.Key2 = kKeyX;
        q.input.SwapButtons = c.swap;
        reset_input(q);
        setup_keyboard(q);
        read_input(q);  // a step with nothing held
        f.button[1] = c.left;
        f.button[2] = c.right;
        if (c.key) f.set_key(c.key, true);
        read_input(q);
        EXPECT_EQ(q.input.button1_pressed, c.pressed1);
        EXPECT_EQ(q.input.button2_pressed, c.pressed2);
        EXPECT_EQ(q.input.button1_down, c.pressed1);
        EXPECT_EQ(q.input.button2_down, c.pressed2);
    }
}

// A step of a key sequence: which of left Alt and Return are held.
struct AltStep {
    bool alt, ret;
};

TEST_F(InputTest, AltReturnSwitchesOncePerArming) {
    struct Case {
        const char* name;
        std::vector<AltStep> steps;
        int switches;
    };
    const Case cases[] = {
        {"alt first, return held", {{true, false}, {true, true}, {true, true}, {true, true}}, 1},
        {"return tapped twice under alt",
         {{true, false}, {true, true}, {true, false}, {true, true}, {true, false}},
         2},
        {"both in the same step after a switch", {{true, true}, {true, true}, {false, false}}, 0},
        {"return first, alt second", {{false, true}, {true, true}, {true, true}}, 0},
        {"return first, then released under alt",
         {{false, true}, {true, true}, {true, false}, {true, true}},
         1},
        {"return without alt", {{false, true}, {false, false}, {false, true}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        switches = 0;
        p.shell.display_request = 3;  // as the frame loop leaves it after opening
        for (const AltStep& s : c.steps) {
            fake.keys[DIK_LMENU] = s.alt ? 0x80 : 0;
            fake.keys[DIK_RETURN] = s.ret ? 0x80 : 0;
            step();
        }
        settle();
        EXPECT_EQ(switches, c.switches);
        hold({});
        step();
    }
}

TEST_F(InputTest, ReturnBoundAsKey1IsNoClickUnderAltButTheMouseStillCounts) {
    p.input.Key1 = DIK_RETURN;
    hold({DIK_LMENU});
    step();
    hold({DIK_LMENU, DIK_RETURN});
    step();
    EXPECT_EQ(p.shell.display_request, 1);
    EXPECT_EQ(p.input.button1_down, 0);
    EXPECT_EQ(p.input.button1_pressed, 0);
    step();  // held on: no click either
    EXPECT_EQ(p.input.button1_pressed, 0);
    settle();
    EXPECT_EQ(switches, 1);

    // The left button read after the keys is not cancelled.
    fake.button[1] = true;
    step();
    EXPECT_EQ(p.input.button1_pressed, 1);

    // Without Alt the bound Return is button 1.
    fake.button[1] = false;
    hold({});
    step();
    hold({DIK_RETURN});
    step();
    EXPECT_EQ(p.input.button1_pressed, 1);
}

TEST_F(InputTest, AltTabMinimisesAHeldFullScreenOnceAndNeverAWindow) {
    p.shell.windowed = 0;
    hold({DIK_LMENU, DIK_TAB});
    for (int i = 0; i < 4; ++i) step();
    settle();
    EXPECT_EQ(minimises, 1);
    EXPECT_EQ(p.shell.minimize_request, 2);

    hold({DIK_TAB});  // Tab without Alt changes nothing
    step();
    EXPECT_EQ(p.shell.minimize_request, 2);

    hold({DIK_LMENU});  // Alt with Tab up re-arms
    step();
    EXPECT_EQ(p.shell.minimize_request, 0);
    hold({DIK_LMENU, DIK_TAB});
    step();
    settle();
    EXPECT_EQ(minimises, 2);

    // In a window the combination only disarms.
    p.shell.windowed = 1;
    step();
    EXPECT_EQ(p.shell.minimize_request, 0);
    step();
    settle();
    EXPECT_EQ(minimises, 2);
}

TEST_F(InputTest, AltF4EndsTheProgramInBothModes) {
    for (int windowed : {1, 0}) {
        p.shell.windowed = windowed;
        p.shell.quit_requested = 0;
        hold({DIK_F4});
        step();
        EXPECT_EQ(p.shell.quit_requested, 0);
        hold({DIK_LMENU, DIK_F4});
        step();
        EXPECT_EQ(p.shell.quit_requested, 1) << "windowed " << windowed;
    }
}

TEST_F(InputTest, RightAltOpensNoCombination) {
    p.shell.windowed = 0;
    p.shell.display_request = 0;
    p.shell.minimize_request = 2;
    hold({kRightAlt, DIK_RETURN, DIK_TAB, DIK_F4});
    step();
    EXPECT_EQ(p.shell.display_request, 0);
    EXPECT_EQ(p.shell.minimize_request, 2);
    EXPECT_EQ(p.shell.quit_requested, 0);

    // Nor does it re-arm a request left at 3.
    p.shell.display_request = 3;
    hold({kRightAlt});
    step();
    EXPECT_EQ(p.shell.display_request, 3);
}

TEST_F(InputTest, DirectionKeysMoveTheCursorAtCursorspeedAlongTheDirection) {
    struct Case {
        std::vector<int> keys;
        int joy;
        float dx, dy;
    };
    const float d = 2.5f * std::cos(0.7853982f);  // about 1.768
    const Case cases[] = {
        {{kRight}, 1, 2.5f, 0.0f},        {{kUp}, 1, 0.0f, -2.5f},
        {{kLeft, kRight}, 1, 0.0f, 0.0f}, {{kLeft, kRight, kUp, kDown}, 1, 0.0f, 0.0f},
        {{kRight, kDown}, 1, d, d},       {{kLeft, kUp}, 1, -d, -d},
        {{kRight, kDown}, 0, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        p.input.JoyCursor = c.joy;
        p.input.cursor_x = 100.0f;
        p.input.cursor_y = 100.0f;
        for (auto& k : fake.keys) k = 0;
        for (int k : c.keys) fake.set_key(k, true);
        step();  // the pointer is outside the window, so only the keys move the cursor
        EXPECT_NEAR(p.input.cursor_x - 100.0f, c.dx, 1e-5f) << "keys " << c.keys.size();
        EXPECT_NEAR(p.input.cursor_y - 100.0f, c.dy, 1e-5f) << "keys " << c.keys.size();
    }
    EXPECT_NEAR(d, 1.768f, 5e-4f);
}

TEST_F(InputTest, CursorIsClampedToViewSpace) {
    hold({kLeft, kUp});
    step();
    EXPECT_EQ(p.input.cursor_x, 0.0f);
    EXPECT_EQ(p.input.cursor_y, 0.0f);
    p.input.cursor_x = 511.0f;
    p.input.cursor_y = 281.0f;
    hold({kRight, kDown});
    step();
    EXPECT_EQ(p.input.cursor_x, 512.0f);
    EXPECT_FLOAT_EQ(p.input.cursor_y, 281.6f);
}

TEST_F(InputTest, WindowPointerMapsTheClientAreaAbsolutely) {
    fake.client_x = 320;
    fake.client_y = 176;
    fake.desktop_x = 420;
    fake.desktop_y = 226;
    step();  // coming in: the origin is learnt, nothing moves
    EXPECT_EQ(p.input.client_origin_x, 100);
    EXPECT_EQ(p.input.client_origin_y, 50);
    EXPECT_EQ(p.input.cursor_x, 0.0f);
    EXPECT_EQ(p.input.last_pointer_x, 420);

    fake.client_x = 321;
    fake.desktop_x = 421;
    step();
    EXPECT_FLOAT_EQ(p.input.cursor_x, 321.0f / 640.0f * 512.0f);
    EXPECT_FLOAT_EQ(p.input.cursor_y, 140.8f);
    EXPECT_EQ(fake.count("pointer_set"), 0);

    // Leaving marks the pointer outside; coming back in learns the origin again.
    fake.client_x = fake.client_y = -1;
    fake.desktop_x = 5;
    step();
    EXPECT_EQ(p.input.last_pointer_x, -1);
    EXPECT_EQ(p.input.last_pointer_y, -1);
    fake.client_x = 10;
    fake.client_y = 20;
    fake.desktop_x = 210;
    fake.desktop_y = 120;
    step();
    EXPECT_EQ(p.input.client_origin_x, 200);
    EXPECT_EQ(p.input.client_origin_y, 100);
    EXPECT_FLOAT_EQ(p.input.cursor_x, 321.0f / 640.0f * 512.0f);
}

TEST_F(InputTest, WindowCursorScalingMovesRelativelyAndPutsThePointerBack) {
    p.input.WindowCursorScaling = 1;
    fake.client_x = 0;
    fake.client_y = 0;
    fake.desktop_x = 100;
    fake.desktop_y = 50;
    step();  // coming in at the client's top-left corner
    EXPECT_EQ(p.input.cursor_x, 0.0f);

    // The fake's client position is only looked at for -1: the motion counts.
    fake.desktop_x = 740;
    step();
    EXPECT_FLOAT_EQ(p.input.cursor_x, 512.0f);
    EXPECT_EQ(fake.calls_starting("pointer_set"), (std::vector<std::string>{"pointer_set 740 50"}));

    // After the keys moved the cursor, the next motion puts the pointer at its place.
    fake.clear_calls();
    p.input.cursor_x = 128.0f;
    hold({kDown});
    step();  // cursor_y 2.5, the pointer untouched
    EXPECT_FLOAT_EQ(p.input.cursor_y, 2.5f);
    EXPECT_EQ(fake.count("pointer_set"), 0);
    hold({});
    fake.desktop_x = 745;
    step();  // x: 128 + 4 -> 100 + 165; y: 2.5 -> 50 + trunc(3.125)
    EXPECT_FLOAT_EQ(p.input.cursor_x, 132.0f);
    EXPECT_EQ(fake.calls_starting("pointer_set"), (std::vector<std::string>{"pointer_set 265 53"}));
    EXPECT_EQ(p.input.last_pointer_x, 265);
    EXPECT_EQ(p.input.last_pointer_y, 53);

    // A pointer that did not move moves nothing.
    fake.clear_calls();
    step();
    EXPECT_EQ(fake.count("pointer_set"), 0);
}

// Any nonzero Windowed is a window, as the display and the click rule take
// it: the pointer maps the client area, or moves relatively under
// WindowCursorScaling, and the full-screen rule is for 0 alone.
TEST_F(InputTest, EveryNonzeroWindowedReadsThePointerAsAWindow) {
    struct Case {
        int windowed, scaling;
        float cx, cy;
        std::vector<std::string> pointer_sets;
    };
    const Case cases[] = {
        // Full screen: the desktop position on the 1920x1080 picture, whose
        // bar at the top is 12 pixels high; the scaling plays no part.
        {0, 0, 112.0f, 214.0f / 1080.0f * 288.0f, {}},
        {0, 1, 112.0f, 214.0f / 1080.0f * 288.0f, {}},
        // A window: the client position...
        {1, 0, 256.0f, 140.8f, {}},
        {2, 0, 256.0f, 140.8f, {}},
        // ...or the motion since coming in, with the system pointer put back
        // at the cursor.
        {1, 1, 128.0f, 70.4f, {"pointer_set 260 138"}},
        {2, 1, 128.0f, 70.4f, {"pointer_set 260 138"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("windowed " + std::to_string(c.windowed) + " scaling " +
                     std::to_string(c.scaling));
        test::FakePlatform f;
        Program q{&f};
        reset_input(q);
        q.shell.windowed = c.windowed;
        q.input.WindowCursorScaling = c.scaling;
        q.display.window_width = 640;
        q.display.internal_aspect = 512.0f / 281.6f;
        q.display.fullscreen_width = 1920;
        q.display.fullscreen_height = 1080;
        q.display.display_aspect = 16.0f / 9.0f;
        // In at the middle of the client area, whose origin is at 100, 50...
        f.client_x = 160;
        f.client_y = 88;
        f.desktop_x = 260;
        f.desktop_y = 138;
        read_input(q);
        // ...then on to its centre.
        f.client_x = 320;
        f.client_y = 176;
        f.desktop_x = 420;
        f.desktop_y = 226;
        read_input(q);
        EXPECT_NEAR(q.input.cursor_x, c.cx, 1e-3f);
        EXPECT_NEAR(q.input.cursor_y, c.cy, 1e-3f);
        EXPECT_EQ(f.calls_starting("pointer_set"), c.pointer_sets);
    }
}

TEST_F(InputTest, FullScreenPointerMapsOntoTheLetterboxedPicture) {
    struct Case {
        int w, h;
        float display, internal;
        int px, py;
        float cx, cy;
    };
    const Case cases[] = {
        // Bars above and below: the picture is 576 pixels high from y = 96.
        {1024, 768, 4.0f / 3.0f, 16.0f / 9.0f, 512, 96, 256.0f, 0.0f},
        {1024, 768, 4.0f / 3.0f, 16.0f / 9.0f, 512, 672, 256.0f, 288.0f},
        {1024, 768, 4.0f / 3.0f, 16.0f / 9.0f, 0, 40, 0.0f, 0.0f},  // the top bar
        // Bars left and right: the picture is 1440 pixels wide from x = 240.
        {1920, 1080, 16.0f / 9.0f, 4.0f / 3.0f, 240, 540, 0.0f, 192.0f},
        {1920, 1080, 16.0f / 9.0f, 4.0f / 3.0f, 1680, 1079, 512.0f, 1079.0f / 1080.0f * 384.0f},
        {1920, 1080, 16.0f / 9.0f, 4.0f / 3.0f, 100, 0, 0.0f, 0.0f},  // the left bar
        // Same shapes.
        {1920, 1080, 16.0f / 9.0f, 16.0f / 9.0f, 960, 540, 256.0f, 144.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " at " +
                     std::to_string(c.px) + "," + std::to_string(c.py));
        test::FakePlatform f;
        Program q{&f};
        reset_input(q);
        q.display.fullscreen_width = c.w;
        q.display.fullscreen_height = c.h;
        q.display.display_aspect = c.display;
        q.display.internal_aspect = c.internal;
        f.desktop_x = c.px;
        f.desktop_y = c.py;
        read_input(q);
        EXPECT_FLOAT_EQ(q.input.cursor_x, c.cx);
        EXPECT_FLOAT_EQ(q.input.cursor_y, c.cy);
        EXPECT_EQ(q.input.last_pointer_x, c.px);
        EXPECT_EQ(q.input.last_pointer_y, c.py);
        EXPECT_EQ(f.count("pointer_set"), 0);
    }
}

TEST_F(InputTest, FullScreenPointerThatStaysPutLeavesTheKeysInCharge) {
    p.shell.windowed = 0;
    fake.desktop_x = 960;
    fake.desktop_y = 540;
    step();
    EXPECT_FLOAT_EQ(p.input.cursor_x, 256.0f);
    hold({kRight});
    step();
    EXPECT_FLOAT_EQ(p.input.cursor_x, 258.5f);
}

TEST_F(InputTest, FailedReadReadsEveryKeyUpAndAcquiresAgainNextStep) {
    hold({DIK_ESCAPE});
    step();
    EXPECT_EQ(p.input.escape_pressed, 1);
    EXPECT_EQ(fake.count("keyboard_acquire"), 1);
    EXPECT_EQ(p.input.keyboard, KeyboardState::acquired);

    fake.keyboard_read_ok = false;
    step();
    EXPECT_EQ(p.input.escape_held, 0);
    EXPECT_FALSE(key_down(p, DIK_ESCAPE));
    EXPECT_EQ(p.input.keyboard, KeyboardState::not_acquired);
    EXPECT_EQ(fake.count("keyboard_acquire"), 1);

    fake.keyboard_read_ok = true;
    step();
    EXPECT_EQ(fake.count("keyboard_acquire"), 2);
    EXPECT_EQ(p.input.escape_pressed, 1);  // the key reads down again: a new edge
    step();
    EXPECT_EQ(fake.count("keyboard_acquire"), 2);
    EXPECT_EQ(p.input.escape_pressed, 0);
}

TEST_F(InputTest, WithoutAKeyboardEveryKeyIsUpAndTheMouseStillWorks) {
    test::FakePlatform f;
    f.keyboard_ok = false;
    Program q{&f};
    q.input.Key1 = kKeyZ;
    reset_input(q);
    setup_keyboard(q);
    EXPECT_EQ(q.input.keyboard, KeyboardState::not_available);
    for (auto& k : f.keys) k = 0x80;
    read_input(q);
    EXPECT_EQ(q.input.escape_pressed, 0);
    EXPECT_EQ(q.input.button1_down, 0);
    EXPECT_EQ(f.count("keyboard_acquire"), 0);
    EXPECT_EQ(f.keyboard_reads, 0);
    f.button[1] = true;
    read_input(q);
    EXPECT_EQ(q.input.button1_pressed, 1);
}

TEST_F(InputTest, BindingsOutsideTheTableAreNeverDown) {
    for (auto& k : fake.keys) k = 0x80;
    step();
    for (int code : {-1, 256, 1000, INT_MIN, INT_MAX}) {
        EXPECT_FALSE(key_down(p, code)) << code;
    }
    EXPECT_TRUE(key_down(p, 0));
    EXPECT_TRUE(key_down(p, 255));

    hold({});
    step();
    p.input.Key1 = 256;
    p.input.Key2 = -1;
    p.input.KeyLeft = INT_MIN;
    p.input.KeyRight = 300;
    for (auto& k : fake.keys) k = 0xFF;
    fake.keys[DIK_LMENU] = 0;  // no combinations
    step();
    EXPECT_EQ(p.input.button1_pressed, 0);
    EXPECT_EQ(p.input.button2_pressed, 0);
    EXPECT_EQ(p.input.cursor_x, 0.0f);
}

// Sizes of 0 would divide by zero; the cursor then stays put, stays finite
// and the system pointer is left alone.
TEST_F(InputTest, ZeroSizesLeaveTheCursorAndThePointerAlone) {
    for (int scaling : {0, 1}) {
        SCOPED_TRACE("scaling " + std::to_string(scaling));
        test::FakePlatform f;
        Program q{&f};
        reset_input(q);
        q.shell.windowed = 1;
        q.input.WindowCursorScaling = scaling;
        q.display.window_width = 0;
        q.display.internal_aspect = 1.8181819f;
        q.input.cursor_x = 10.0f;
        q.input.cursor_y = 20.0f;
        f.client_x = 5;
        f.client_y = 5;
        f.desktop_x = 105;
        f.desktop_y = 55;
        read_input(q);
        f.desktop_x = 300;
        f.client_x = 200;
        read_input(q);
        EXPECT_EQ(q.input.cursor_x, 10.0f);
        EXPECT_EQ(q.input.cursor_y, 20.0f);
        EXPECT_EQ(f.count("pointer_set"), 0);
        EXPECT_EQ(q.input.last_pointer_x, 300);
    }

    struct Full {
        int w, h;
        float display, internal;
    };
    const Full fulls[] = {
        {0, 1080, 16.0f / 9.0f, 16.0f / 9.0f},
        {1920, 0, 16.0f / 9.0f, 16.0f / 9.0f},
        {1920, 1080, 0.0f, 16.0f / 9.0f},
        {1920, 1080, 16.0f / 9.0f, 0.0f},
        {1920, 1080, 0.0f, 0.0f},
        {0, 0, 4.0f / 3.0f, 16.0f / 9.0f},
    };
    for (const Full& c : fulls) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        test::FakePlatform f;
        Program q{&f};
        reset_input(q);
        q.display.fullscreen_width = c.w;
        q.display.fullscreen_height = c.h;
        q.display.display_aspect = c.display;
        q.display.internal_aspect = c.internal;
        q.input.cursor_x = 10.0f;
        q.input.cursor_y = 20.0f;
        f.desktop_x = 700;
        f.desktop_y = 300;
        read_input(q);
        EXPECT_EQ(q.input.cursor_x, 10.0f);
        EXPECT_TRUE(std::isfinite(q.input.cursor_y));
        EXPECT_EQ(q.input.last_pointer_x, 700);
    }
}

TEST_F(InputTest, HugeOrBrokenCursorspeedKeepsTheCursorFinite) {
    const float speeds[] = {FLT_MAX, -FLT_MAX, std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
    for (float speed : speeds) {
        p.input.Cursorspeed = speed;
        for (const std::vector<int>& keys :
             {std::vector<int>{kRight}, {kUp}, {kRight, kDown}, {kLeft, kUp}, {kDown}}) {
            for (auto& k : fake.keys) k = 0;
            for (int k : keys) fake.set_key(k, true);
            step();
            EXPECT_TRUE(std::isfinite(p.input.cursor_x)) << speed;
            EXPECT_TRUE(std::isfinite(p.input.cursor_y)) << speed;
            EXPECT_GE(p.input.cursor_x, 0.0f);
            EXPECT_LE(p.input.cursor_x, 512.0f);
            EXPECT_GE(p.input.cursor_y, 0.0f);
            EXPECT_LE(p.input.cursor_y, 281.6f);
        }
    }
    // At the end of the float range a key still takes the cursor to the edge.
    p.input.Cursorspeed = FLT_MAX;
    p.input.cursor_x = 100.0f;
    hold({kRight});
    step();
    EXPECT_EQ(p.input.cursor_x, 512.0f);
}

// A screen saver ends at the first sign of a user: any key, any button, or
// the pointer moving beyond the slack from where it was first seen (the
// first report is the start, not a movement). Nothing toggles meanwhile.
TEST_F(InputTest, AScreenSaverHostEndsAtAKeyAButtonOrAMovedPointer) {
    struct Case {
        const char* name;
        int key;  // 0: none
        int button;
        int move;  // pixels along x after the first step
        bool ends;
    };
    const Case cases[] = {
        {"still", 0, 0, 0, false},         {"one pixel", 0, 0, 1, false},
        {"at the slack", 0, 0, 4, false},  {"twenty pixels", 0, 0, 20, true},
        {"a key", 0x39, 0, 0, true},       {"the toggle's Alt+Return", DIK_RETURN, 0, 0, true},
        {"button 1", 0, 1, 0, true},       {"button 2", 0, 2, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakePlatform f;
        Program saver{&f};
        saver.host.fullscreen_only = true;
        saver.host.toggle = false;
        saver.host.end_on_input_slack = 4;
        reset_input(saver);
        setup_keyboard(saver);
        saver.shell.display_request = 3;
        f.desktop_x = 700, f.desktop_y = 300;  // wherever it happens to be at the start
        read_input(saver);
        EXPECT_EQ(saver.shell.quit_requested, 0);
        f.desktop_x += c.move;
        if (c.key != 0) {
            f.set_key(DIK_LMENU, true);
            f.set_key(c.key, true);
        }
        if (c.button != 0) f.button[c.button] = true;
        read_input(saver);
        read_input(saver);
        EXPECT_EQ(saver.shell.quit_requested, c.ends ? 1 : 0);
        EXPECT_NE(saver.shell.display_request, 1);  // never a toggle
    }
}

// A host that owns the input (a preview, a foreign window) leaves the
// program none: held keys, Escape and buttons do nothing, and nothing is read.
TEST_F(InputTest, AHostThatOwnsTheInputLeavesTheProgramNone) {
    p.host.input = false;
    p.host.toggle = false;
    hold({DIK_ESCAPE, DIK_LMENU, DIK_RETURN, kKeyZ});
    fake.button[1] = true;
    fake.clear_calls();
    const int reads = fake.keyboard_reads;
    for (int i = 0; i < 3; ++i) step();
    settle();
    EXPECT_EQ(switches, 0);
    EXPECT_EQ(p.input.escape_pressed, 0);
    EXPECT_EQ(p.input.button1_pressed, 0);
    EXPECT_EQ(p.shell.quit_requested, 0);
    EXPECT_EQ(fake.keyboard_reads, reads);
}

}  // namespace
}  // namespace cw
