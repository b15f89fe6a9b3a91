// The test switches: how they are read, and that TestHooksPlatform gives
// them the meaning the test programs promise. The platform it wraps here is
// the headless one, so that its answers can be held up against the headless
// platform's own virtual clock, the one chromaweave-render runs on.
#include "hosts/test_hooks.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hosts/test_hooks_platform.h"
#include "platform/headless/headless_platform.h"
#include "platform/soft/png_writer.h"
#include "shell/program.h"
#include "shell/shell.h"

namespace cw::test {
namespace {

namespace fs = std::filesystem;

TestHooks hooks_from(const std::map<std::string, std::string>& environment) {
    return read_test_hooks([&](const char* name) -> const char* {
        auto it = environment.find(name);
        return it != environment.end() ? it->second.c_str() : nullptr;
    });
}

TEST(TestHooksTest, ReadsEachSwitchAndIgnoresWhatItCannotParse) {
    const TestHooks none = hooks_from({});
    EXPECT_FALSE(none.seed);
    EXPECT_FALSE(none.virtual_clock);
    EXPECT_FALSE(none.capturing());

    struct Case {
        const char* seed;
        const char* clock;
        const char* steps;
        std::optional<std::uint64_t> want_seed;
        bool want_clock;
        std::vector<int> want_steps;
    };
    const Case cases[] = {
        {"42", "1", nullptr, 42, true, {1}},
        {"18446744073709551615", "0", "7", 18446744073709551615ull, false, {7}},
        {"-3", "yes", "300,40,40,x,0,-2", std::nullopt, false, {40, 300}},
        {"12x", "", "", std::nullopt, false, {1}},
        {"", "1 ", "0", std::nullopt, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("seed '") + c.seed + "', steps '" + (c.steps ? c.steps : "unset") +
                     "'");
        std::map<std::string, std::string> environment{{"CHROMAWEAVE_TEST_SEED", c.seed},
                                                       {"CHROMAWEAVE_TEST_VIRTUAL_CLOCK", c.clock},
                                                       {"CHROMAWEAVE_TEST_CAPTURE", "f.png"}};
        if (c.steps != nullptr) environment["CHROMAWEAVE_TEST_CAPTURE_STEP"] = c.steps;
        const TestHooks hooks = hooks_from(environment);
        EXPECT_EQ(hooks.seed, c.want_seed);
        EXPECT_EQ(hooks.virtual_clock, c.want_clock);
        EXPECT_EQ(hooks.capture_steps, c.want_steps);
        EXPECT_EQ(hooks.capturing(), !c.want_steps.empty());
    }
}

TEST(TestHooksTest, SeveralCapturesGoToNumberedFiles) {
    TestHooks hooks;
    hooks.capture_path = "frames.v2/window.png";
    hooks.capture_steps = {60};
    EXPECT_EQ(hooks.capture_file(60), "frames.v2/window.png");
    hooks.capture_steps = {60, 600};
    EXPECT_EQ(hooks.capture_file(600), "frames.v2/window-600.png");
    hooks.capture_path = "frames.v2/window";
    EXPECT_EQ(hooks.capture_file(60), "frames.v2/window-60");
    hooks.capture_path = "C:\\run.1\\shot";
    EXPECT_EQ(hooks.capture_file(60), "C:\\run.1\\shot-60");
}

// The wrapped platform's own clock starts far from 0 and never waits, so
// that any answer it gave instead of the virtual clock would show.
HeadlessOptions wrapped_options() {
    HeadlessOptions options;
    options.desktop_width = 320;
    options.desktop_height = 180;
    options.clock_start_ms = 777000;
    options.windowed_frame_limit = false;
    options.random_seed = 99;
    options.keyboard_available = true;
    options.echo_message_boxes = false;
    return options;
}

TEST(TestHooksPlatformTest, TheSeedIsTheSwitchsAndNothingElseChanges) {
    HeadlessPlatform headless{wrapped_options()};
    TestHooks hooks;
    hooks.seed = 5;
    TestHooksPlatform platform{headless, hooks};
    EXPECT_EQ(platform.random_seed(), 5u);
    EXPECT_EQ(platform.clock_ms(), 777000u) << "the seed alone leaves the clock alone";
    platform.sleep_ms(3);
    EXPECT_EQ(platform.clock_ms(), 777003u);

    TestHooksPlatform plain{headless, TestHooks{}};
    EXPECT_EQ(plain.random_seed(), 99u);
}

// The same calls on the headless platform's virtual clock and on the
// switch's: every reading after every call agrees.
TEST(TestHooksPlatformTest, TheVirtualClockFollowsTheHeadlessRules) {
    HeadlessOptions reference_options;
    reference_options.desktop_width = 320;
    reference_options.desktop_height = 180;
    HeadlessPlatform reference{reference_options};
    HeadlessPlatform headless{wrapped_options()};
    TestHooks hooks;
    hooks.virtual_clock = true;
    TestHooksPlatform platform{headless, hooks};

    const std::vector<std::function<void(Platform&)>> script = {
        [](Platform& p) { p.window_open(320, 176, "Chromaweave"); },
        [](Platform& p) { p.display_present(); },  // no display: nothing waits
        [](Platform& p) { p.display_open_windowed(320, 176); },
        [](Platform& p) { p.display_present(); },  // the first present never waits
        [](Platform& p) { p.sleep_ms(16); },
        [](Platform& p) { p.display_present(); },  // 16 ms: moved to just past 1/61 s
        [](Platform& p) { p.display_present(); },  // at once: moved again
        [](Platform& p) { p.sleep_ms(40); },
        [](Platform& p) { p.display_present(); },  // late enough: not moved
        [](Platform& p) { p.display_open_windowed(320, 176); },
        [](Platform& p) { p.display_present(); },  // a new display starts afresh
        [](Platform& p) { p.display_open_fullscreen(320, 180, 32, "Chromaweave", 2, 0); },
        [](Platform& p) { p.display_present(); },
        [](Platform& p) { p.display_present(); },  // full screen: never moved
        [](Platform& p) { p.sleep_ms(1); },
        [](Platform& p) { p.display_open_windowed(320, 176); },
        [](Platform& p) { p.display_present(); },
        [](Platform& p) { p.display_close(); },
        [](Platform& p) { p.display_open_windowed(320, 176); },
        [](Platform& p) { p.display_present(); },  // closed in between: starts afresh
        [](Platform& p) { p.sleep_ms(5); },
        [](Platform& p) { p.display_present(); },
    };
    for (std::size_t i = 0; i < script.size(); ++i) {
        SCOPED_TRACE("after call " + std::to_string(i));
        script[i](reference);
        script[i](platform);
        EXPECT_EQ(platform.virtual_clock_us(), reference.clock_us());
        EXPECT_EQ(platform.clock_ms(), reference.clock_ms());
    }
}

// The clock's start: read as a number up to 2^32 - 1, then the first reading,
// on the real clock underneath or the virtual one, and the wrap after it.
TEST(TestHooksPlatformTest, TheClockStartsWhereTheSwitchSaysAndWraps) {
    struct Read {
        const char* text;
        std::optional<std::uint32_t> want;
    };
    for (const Read& r :
         {Read{"2147481648", 2147481648u}, Read{"4294967295", 4294967295u}, Read{"0", 0u},
          Read{"4294967296", std::nullopt}, Read{"-5", std::nullopt}, Read{"1e9", std::nullopt}}) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(hooks_from({{"CHROMAWEAVE_TEST_CLOCK_START", r.text}}).clock_start_ms, r.want);
    }
    for (const bool virtual_clock : {false, true}) {
        SCOPED_TRACE(virtual_clock ? "virtual clock" : "the wrapped platform's clock");
        HeadlessPlatform headless{wrapped_options()};
        TestHooks hooks;
        hooks.virtual_clock = virtual_clock;
        hooks.clock_start_ms = 0xFFFFFFFFu - 9;
        TestHooksPlatform platform{headless, hooks};
        EXPECT_EQ(platform.clock_ms(), 0xFFFFFFF6u);
        platform.sleep_ms(9);
        EXPECT_EQ(platform.clock_ms(), 0xFFFFFFFFu);
        platform.sleep_ms(17);
        EXPECT_EQ(platform.clock_ms(), 16u) << "wrapped as a 32-bit clock";
    }
}

// A fresh current folder per test, where settings.ini and the captures go.
class TestProgramRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("cw-test-hooks-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        previous_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        fs::current_path(previous_);
        if (!HasFailure()) fs::remove_all(dir_);
    }

    void settings(const std::string& text) { std::ofstream("settings.ini") << text; }

    // The whole program on `platform`, as run_program drives it but for at
    // most `steps` steps: whether it asked to end by itself, its exit status
    // and the clock's reading at its last step.
    struct Run {
        bool ended = false;
        int status = -1;
        std::uint32_t last_step_ms = 0;
    };
    static Run run(Platform& platform, int steps) {
        auto program = std::make_unique<Program>(&platform);  // large: on the heap
        Run result;
        ProgramRun run(*program);
        run.start();
        for (int step = 0; step < steps && !run.step().ended; ++step) {
        }
        result.ended = program->shell.quit_requested != 0;
        result.status = run.finish();
        result.last_step_ms = program->shell.last_frame_time_ms;
        return result;
    }

    fs::path dir_, previous_;
};

// Runs the program on the headless platform once with every switch and once
// as chromaweave-render would, capturing the same presentations: the frames
// and the clock agree, and after the last capture the program asks to end by
// itself, the way the display's kind allows (the close request in a window,
// where there is no keyboard here; Escape in full screen).
TEST_F(TestProgramRun, CapturesMatchTheHeadlessRunAndTheProgramEndsNormally) {
    struct Case {
        const char* name;
        const char* settings;
        std::vector<int> steps;
        bool keyboard;  // a window ends by the close request alone
    };
    const Case cases[] = {
        {"window", "Windowwidth = 320\r\nFrameSkip = 0\r\n", {3, 240}, false},
        {"window_skipping", "Windowwidth = 320\r\n", {2, 120}, false},
        {"fullscreen", "Windowed = 0\r\n", {4, 90}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings(c.settings);
        HeadlessOptions options = wrapped_options();
        options.keyboard_available = c.keyboard;
        HeadlessPlatform headless{options};
        TestHooks hooks;
        hooks.seed = 7;
        hooks.virtual_clock = true;
        hooks.capture_path = std::string(c.name) + ".png";
        hooks.capture_steps = c.steps;
        TestHooksPlatform platform{headless, hooks, [] { return std::string("software"); }};
        // Two steps a presentation at most, and a few to see the end.
        const int steps = 2 * c.steps.back() + 10;
        const Run switched = run(platform, steps);
        EXPECT_TRUE(switched.ended) << "the last capture asks the program to end";
        EXPECT_EQ(switched.status, 0);

        HeadlessOptions reference_options;
        reference_options.desktop_width = options.desktop_width;
        reference_options.desktop_height = options.desktop_height;
        reference_options.keyboard_available = c.keyboard;
        reference_options.echo_message_boxes = false;
        reference_options.random_seed = 7;
        TestHooks reference_hooks;
        reference_hooks.capture_path = std::string(c.name) + "-reference.png";
        reference_hooks.capture_steps = c.steps;
        // The reference: the headless platform's own seed and virtual clock,
        // captured at the same presentations.
        HeadlessPlatform reference{reference_options};
        TestHooksPlatform reference_capture{reference, reference_hooks};
        const Run expected_run = run(reference_capture, steps);
        EXPECT_TRUE(expected_run.ended);
        EXPECT_EQ(switched.last_step_ms, expected_run.last_step_ms);

        for (int step : c.steps) {
            SCOPED_TRACE("presentation " + std::to_string(step));
            PngImage captured, expected;
            ASSERT_TRUE(read_png_rgb(hooks.capture_file(step), captured));
            ASSERT_TRUE(read_png_rgb(reference_hooks.capture_file(step), expected));
            EXPECT_GT(captured.width, 0);
            EXPECT_EQ(captured.width, expected.width);
            EXPECT_EQ(captured.height, expected.height);
            EXPECT_TRUE(captured.pixels == expected.pixels) << "the frames differ";
        }
        PngImage last;
        ASSERT_TRUE(read_png_rgb(hooks.capture_file(c.steps.back()), last));
        long lit = 0;
        for (std::uint32_t pixel : last.pixels) lit += pixel != 0 ? 1 : 0;
        EXPECT_GT(lit, static_cast<long>(last.pixels.size()) / 4) << "the art was captured";
    }
}

}  // namespace
}  // namespace cw::test
