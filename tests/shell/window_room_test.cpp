// A window within the room a host gives it (a browser page), and a desktop
// that changes its size under a running program (a screen turned).
#include <cmath>
#include <limits>
#include <string>

#include "shell_fixture.h"

namespace cw::test {
namespace {

constexpr float k20to11 = 1.8181819f;

TEST(WindowRoom, TheLargestWindowOfThePicturesShapeWithinTheRoom) {
    struct Case {
        int width, height;
        float aspect;
        int expected;
    } cases[] = {
        {1280, 720, k20to11, 1280},  // 1280x704: the width decides
        {1280, 600, k20to11, 1091},  // 1091x600 (1092 would round to 601)
        {390 * 3, 844 * 3, k20to11, 1170},
        {3840, 2160, k20to11, 3840},
        {640, 352, k20to11, 640},
        {1920, 1080, 1.3333334f, 1440},
        {1000, 700, 1.3333334f, 934},  // 700.49998 rounds to 700
        {1, 1, k20to11, 1},
        {1, 1000, 2.35f, 0},  // its height rounds to 0: nothing fits
        {0, 720, k20to11, 0},
        {1280, 0, k20to11, 0},
        {1280, 720, 0.0f, 0},
        {1280, 720, std::numeric_limits<float>::quiet_NaN(), 0},
        {1280, 720, std::numeric_limits<float>::infinity(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.aspect);
        EXPECT_EQ(fitted_window_width(c.width, c.height, c.aspect), c.expected);
    }
    // Every fitted window fits, and one pixel wider would not.
    for (float aspect : {1.25f, 1.3333334f, 1.6f, 1.7777778f, 2.0f, 2.35f, k20to11, 0.5625f}) {
        for (int height = 1; height <= 400; height += 7) {
            const int w = fitted_window_width(4000, height, aspect);
            auto rows = [&](int x) { return std::round(static_cast<double>(x) / static_cast<double>(aspect)); };
            if (w == 0) continue;
            EXPECT_LE(rows(w), height) << aspect << " " << height;
            EXPECT_GT(rows(w + 1), height) << aspect << " " << height;
        }
    }
}

using WindowRoomTest = ShellTest;

// A program on a fake of its own with these settings: started, one step
// taken (the first display open), then `between`, then two more steps.
struct TwoDisplays {
    FakePlatform platform;
    Program program{&platform};
    ProgramRun run{program};

    template <typename Setup, typename Between>
    TwoDisplays(const char* settings, Setup setup, Between between) {
        platform.files["settings.ini"] = bytes(settings);
        setup(program);
        run.start();
        run.step();
        between(*this);
        run.step();
        run.step();
    }
};

// The sizes the windowed display opened with, in order.
std::vector<std::string> windows(const FakePlatform& fake) {
    std::vector<std::string> out;
    for (const std::string& call : fake.calls)
        if (call.rfind("display_open_windowed ", 0) == 0) out.push_back(call.substr(22));
    return out;
}

TEST_F(WindowRoomTest, TheWindowFillsItsRoomOrKeepsTheSettingsSizeWithinIt) {
    struct Case {
        const char* settings;
        bool fills;
        int room_w, room_h;
        const char* first;   // the first window
        const char* second;  // after the room became 600 x 900
    } cases[] = {
        {"", true, 1000, 700, "1000 550", "600 330"},
        {"Windowwidth=400\n", false, 1000, 700, "400 220", "400 220"},
        {"Windowwidth=16384\n", false, 1000, 700, "1000 550", "600 330"},
        {"Windowwidth=16384\nInternalAspect=2\n", false, 1000, 700, "934 700", "600 450"},
        // A room of no size keeps the settings' window; a width the settings
        // make 0 stays 0, and the display fails as it would anyway.
        {"", true, 0, 0, "640 352", "600 330"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        TwoDisplays t(
            c.settings,
            [&](Program& program) {
                program.host.window_fills_room = c.fills;
                program.host.window_room_width = c.room_w;
                program.host.window_room_height = c.room_h;
            },
            [](TwoDisplays& at) { at.run.set_window_room(600, 900); });
        const std::vector<std::string> opened = windows(t.platform);
        ASSERT_EQ(opened.size(), std::string(c.first) == c.second ? 1u : 2u);
        EXPECT_EQ(opened.front(), c.first);
        EXPECT_EQ(opened.back(), c.second);
    }
}

TEST_F(WindowRoomTest, TheFullScreenFollowsTheDesktopWhereTheSettingsLeaveItsSize) {
    struct Case {
        const char* settings;
        const char* opened;  // the full screens opened, in order
    } cases[] = {
        {"Windowed=0\n", "1920 1080|1080 1920|"},
        {"Windowed=0\nFullscreenwidth=1280\nFullscreenheight=720\n", "1280 720|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        TwoDisplays t(c.settings, [](Program&) {}, [](TwoDisplays& at) {
            at.platform.desktop_w = 1080;
            at.platform.desktop_h = 1920;
            at.run.request(HostRequest::desktop_changed);
        });
        std::string opened;
        for (const std::string& call : t.platform.calls)
            if (call.rfind("display_open_fullscreen ", 0) == 0)
                opened += call.substr(24, call.find(' ', call.find(' ', 24) + 1) - 24) + "|";
        EXPECT_EQ(opened, c.opened);
        // The picture's shape is the turned screen's: bars above and below.
        EXPECT_FLOAT_EQ(t.program.display.display_aspect, 1080.0f / 1920.0f);
    }
}

}  // namespace
}  // namespace cw::test
