// chromaweave-render: its command line, a golden frame and the trace of a
// long run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/soft/png_writer.h"
#include "tools/render/render_options.h"

namespace fs = std::filesystem;
using cw::render_tool::parse_options;

namespace {

struct ParseCase {
    std::vector<std::string> args;
    bool ok;
    std::string error_part;  // expected in the error line
};

TEST(RenderToolOptions, AcceptsGoodLinesAndNamesTheProblemOfBadOnes) {
    const ParseCase cases[] = {
        {{}, true, ""},
        {{"--seed", "1", "--steps", "3000", "--at", "3000", "--out", "frame.png"}, true, ""},
        {{"--steps", "100", "--every", "10", "--out", "f%05d.png"}, true, ""},
        {{"--steps", "100", "--every", "10", "--y4m", "-"}, true, ""},
        {{"--desktop", "1280x1024"}, true, ""},
        {{"--version", "--every", "5"}, true, ""},
        {{"--steps"}, false, "--steps needs a value"},
        {{"--steps", "0"}, false, "--steps"},
        {{"--steps", "12x"}, false, "--steps"},
        {{"--seed", "-1"}, false, "--seed"},
        {{"--every", "5"}, false, "need --out or --y4m"},
        {{"--out", "a.png"}, false, "need --every or --at"},
        {{"--steps", "10", "--at", "11", "--out", "a.png"}, false, "beyond --steps"},
        {{"--steps", "10", "--at", "2,x", "--out", "a.png"}, false, "--at"},
        {{"--steps", "10", "--at", "2,4", "--out", "a.png"}, false, "needs %d"},
        {{"--steps", "10", "--at", "2", "--out", "a%s.png"}, false, "one %d"},
        {{"--steps", "10", "--at", "2", "--out", "%d%d.png"}, false, "one %d"},
        {{"--desktop", "0x10"}, false, "--desktop"},
        {{"--desktop", "1920"}, false, "--desktop"},
        {{"--frobnicate"}, false, "unknown argument"},
    };
    for (const ParseCase& c : cases) {
        std::string error;
        const auto options = parse_options(c.args, error);
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        EXPECT_EQ(options.has_value(), c.ok) << line << "-> " << error;
        if (!c.ok) {
            EXPECT_NE(error.find(c.error_part), std::string::npos) << line << "-> " << error;
        }
    }
}

TEST(RenderToolOptions, ChoosesFramesAndNamesThem) {
    std::string error;
    const auto o = parse_options({"--steps", "100", "--every", "30", "--at", "7,1,7", "--out",
                                  "out/f%04d.png"},
                                 error);
    ASSERT_TRUE(o) << error;
    std::vector<long> chosen;
    for (long step = 1; step <= 100; ++step)
        if (cw::render_tool::frame_wanted(*o, step)) chosen.push_back(step);
    EXPECT_EQ(chosen, (std::vector<long>{1, 7, 30, 60, 90}));
    EXPECT_EQ(cw::render_tool::frame_path("out/f%04d.png", 7), "out/f0007.png");
    EXPECT_EQ(cw::render_tool::frame_path("f%d.png", 1234), "f1234.png");
    EXPECT_EQ(cw::render_tool::frame_path("plain.png", 3), "plain.png");
}

// Runs the tool in a fresh folder holding the given settings.ini.
class RenderToolRun : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps builds that test side by side out of each other's folders.
        dir_ = fs::temp_directory_path() /
               ("cw-render-" + std::to_string(getpid()) + "-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir_);
    }
    void settings(const std::string& text) { std::ofstream(dir_ / "settings.ini") << text; }
    int run(const std::string& args) {
        const std::string command = "cd '" + dir_.string() + "' && '" CW_RENDER_TOOL "' --quiet " +
                                    args + " 2>'" + (dir_ / "stderr.txt").string() + "'";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string error_text() {
        std::ifstream in(dir_ / "stderr.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir_;
};

// A fixed seed gives the same picture on every machine: the art, the
// catalogue, the renderer and the software device together, at a small size.
TEST_F(RenderToolRun, FixedSeedFrameMatchesTheGoldenFrame) {
    settings("Windowwidth = 320\r\n");
    ASSERT_EQ(run("--seed 7 --steps 1200 --at 400,1200 --out frame%d.png"), 0) << error_text();
    for (const char* step : {"400", "1200"}) {
        cw::PngImage actual, expected;
        ASSERT_TRUE(cw::read_png_rgb((dir_ / ("frame" + std::string(step) + ".png")).string(),
                                     actual));
        const std::string golden =
            std::string(CW_SOURCE_DIR) + "/tests/render_tool/golden/seed7-step" + step + ".png";
        if (std::getenv("CW_UPDATE_GOLDEN")) {
            fs::copy_file(dir_ / ("frame" + std::string(step) + ".png"), golden,
                          fs::copy_options::overwrite_existing);
        }
        ASSERT_TRUE(cw::read_png_rgb(golden, expected)) << golden;
        const std::string diff = (dir_ / ("diff" + std::string(step) + ".png")).string();
        EXPECT_EQ(cw::compare_frames(expected.view(), actual.view(), diff), 0)
            << "step " << step << " differs from " << golden << "; see " << diff;
    }
}

TEST_F(RenderToolRun, FullScreenFramesAreTheModeSizeWithBlackBars) {
    settings("Windowed = 0\r\nFullscreenwidth = 320\r\nFullscreenheight = 240\r\n");
    ASSERT_EQ(run("--seed 3 --steps 400 --at 400 --out f.png --desktop 320x240"), 0)
        << error_text();
    cw::PngImage frame;
    ASSERT_TRUE(cw::read_png_rgb((dir_ / "f.png").string(), frame));
    ASSERT_EQ(frame.width, 320);
    ASSERT_EQ(frame.height, 240);
    // 4:3 screen, 20:11 picture: bars above and below, the picture in between.
    const cw::FrameView v = frame.view();
    int lit_in_bars = 0, lit_inside = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const bool bar = y < 32 || y >= 208;
            if (v.at(x, y) != 0) ++(bar ? lit_in_bars : lit_inside);
        }
    EXPECT_EQ(lit_in_bars, 0);
    EXPECT_GT(lit_inside, 320 * 150);
}

TEST_F(RenderToolRun, DisplayFailureEndsWithTheMessageAndStatusOne) {
    settings("Windowed = 0\r\nFullscreenwidth = 1024\r\n");  // height 0: refused
    EXPECT_EQ(run("--steps 10"), 1);
    EXPECT_NE(error_text().find("Can't initialize display."), std::string::npos) << error_text();
}

TEST_F(RenderToolRun, BadArgumentsWriteNothing) {
    EXPECT_EQ(run("--steps 10 --at 20 --out f.png --trace t.jsonl"), 2);
    EXPECT_NE(error_text().find("beyond --steps"), std::string::npos) << error_text();
    EXPECT_FALSE(fs::exists(dir_ / "t.jsonl"));
    EXPECT_FALSE(fs::exists(dir_ / "f.png"));
    EXPECT_EQ(run("--steps 10 --at 5 --out nowhere/f.png"), 2);
    EXPECT_NE(error_text().find("no such folder"), std::string::npos) << error_text();
}

// Reads the numbers of one "key":value of a trace line.
long field(const std::string& text, const std::string& key, std::size_t from = 0) {
    const std::size_t at = text.find("\"" + key + "\":", from);
    return at == std::string::npos ? -1 : std::atol(text.c_str() + at + key.size() + 3);
}
double field_real(const std::string& text, const std::string& key) {
    const std::size_t at = text.find("\"" + key + "\":");
    return at == std::string::npos ? -1 : std::atof(text.c_str() + at + key.size() + 3);
}

// The trace of a long run obeys the art's rules: layers live 2800 to 3400
// steps, spawn 701 to 1201 steps apart, never more than five at once, never
// one image twice, windows on the 8-unit grid.
TEST_F(RenderToolRun, TraceOfALongRunObeysTheArtsRules) {
    settings("Windowwidth = 64\r\n");
    ASSERT_EQ(run("--seed 11 --steps 40000 --trace trace.jsonl"), 0) << error_text();
    std::ifstream in(dir_ / "trace.jsonl");
    std::string line;
    long expected_step = 1, last_spawn = 0, spawns = 0;
    std::map<std::pair<long, long>, long> known;  // (image, lifetime) -> remaining last seen
    while (std::getline(in, line)) {
        ASSERT_EQ(field(line, "step"), expected_step) << line;
        std::vector<std::string> layers;
        for (std::size_t at = line.find("{\"image\""); at != std::string::npos;
             at = line.find("{\"image\"", at + 1))
            layers.push_back(line.substr(at, line.find('}', at) - at + 1));
        ASSERT_LE(layers.size(), 5u) << line;
        std::set<long> images;
        std::map<std::pair<long, long>, long> seen;
        for (const std::string& l : layers) {
            const long image = field(l, "image"), lifetime = field(l, "lifetime");
            const long remaining = field(l, "remaining");
            ASSERT_TRUE(images.insert(image).second) << "image twice: " << line;
            ASSERT_GE(image, 0);
            ASSERT_LE(image, 41);
            ASSERT_GE(field(l, "blend_mode"), 0);
            ASSERT_LE(field(l, "blend_mode"), 2);
            ASSERT_GE(field(l, "peak"), 128);
            ASSERT_LE(field(l, "peak"), 255);
            const double x = field_real(l, "centre_x") - 0.01;
            const double y = field_real(l, "centre_y") - 0.1;
            ASSERT_NEAR(x / 8, static_cast<long>(x / 8 + 0.5), 1e-3) << l;
            ASSERT_NEAR(y / 8, static_cast<long>(y / 8 + 0.5), 1e-3) << l;
            ASSERT_GE(remaining, 1);
            const auto id = std::make_pair(image, lifetime);
            if (!known.count(id) && expected_step > 1) {
                // Born this step: one step already taken off.
                ASSERT_GE(lifetime, 2800) << l;
                ASSERT_LE(lifetime, 3400) << l;
                ASSERT_EQ(remaining, lifetime - 1) << l;
                if (spawns > 0) {
                    EXPECT_GE(expected_step - last_spawn, 701);
                    EXPECT_LE(expected_step - last_spawn, 1201);
                }
                last_spawn = expected_step;
                ++spawns;
            } else if (known.count(id)) {
                ASSERT_EQ(remaining, known[id] - 1) << l;
            }
            seen[id] = remaining;
        }
        known = seen;
        ++expected_step;
    }
    EXPECT_EQ(expected_step, 40001);
    EXPECT_GE(spawns, 30);  // 40,000 steps hold at least 33 spawns 1201 apart
}

}  // namespace
