// chromaweave-render: its command line, a golden frame, the trace of a long
// run, the video outputs, pieces made with --from, frames drawn in parallel
// and the Y'CbCr conversion.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/soft/png_writer.h"
#include "tools/render/render_options.h"
#include "tools/render/yuv420.h"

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
        {{"--seed", "1", "--steps", "3000", "--at", "3000", "--out", "frame.png"}, true, ""},
        {{"--steps", "100", "--every", "10", "--out", "f%05d.png"}, true, ""},
        {{"--steps", "100", "--every", "10", "--y4m", "-"}, true, ""},
        {{"--desktop", "1280x1024", "--trace", "t.jsonl"}, true, ""},
        {{"--version", "--every", "5"}, true, ""},
        {{"--size", "3840x2160", "--seconds", "60", "--fps", "30", "--out", "v.mp4"}, true, ""},
        {{"--seconds", "1.5", "--out", "v.webm", "--codec", "av1", "--quality", "40"}, true, ""},
        {{"--steps", "3000", "--from", "1501", "--out", "part.y4m", "--jobs", "4"}, true, ""},
        {{"--out", "-"}, true, ""},
        {{"--steps"}, false, "--steps needs a value"},
        {{"--steps", "0"}, false, "--steps"},
        {{"--steps", "12x"}, false, "--steps"},
        {{"--seed", "-1"}, false, "--seed"},
        {{"--every", "5"}, false, "need --out or --y4m"},
        {{"--out", "a.png"}, false, "needs --every or --at"},
        {{"--steps", "10", "--at", "2,x", "--out", "a.png"}, false, "--at"},
        {{"--steps", "10", "--at", "2,4", "--out", "a.png"}, false, "needs %d"},
        {{"--steps", "10", "--at", "2", "--out", "a%s.png"}, false, "one %d"},
        {{"--steps", "10", "--at", "2", "--out", "%d%d.png"}, false, "one %d"},
        {{"--desktop", "0x10"}, false, "--desktop"},
        {{"--desktop", "1920"}, false, "--desktop"},
        {{"--size", "1920x0"}, false, "--size"},
        {{"--seconds", "0"}, false, "--seconds"},
        {{"--seconds", "1", "--steps", "5"}, false, "choose one"},
        {{"--fps", "25"}, false, "--fps"},
        {{"--from", "0"}, false, "--from"},
        {{"--jobs", "0"}, false, "--jobs"},
        {{"--out", "v.avi"}, false, "--out"},
        {{"--out", "v.webm", "--codec", "h264"}, false, "vp9 or av1"},
        {{"--out", "v.mp4", "--quality", "52"}, false, "--quality"},
        {{"--out", "v.y4m", "--quality", "20"}, false, "--codec and --quality"},
        {{"--frobnicate"}, false, "unknown argument"},
        {{"--seconds", "1"}, false, "nothing to write"},
        {{"--out", "a.y4m", "--y4m", "b.y4m"}, false, "one Y4M stream"},
        {{"--y4m", "a.y4m", "--out", "-"}, false, "one Y4M stream"},
        {{"--out", "a.mp4", "--out", "b.mp4"}, false, "given twice"},
        {{"--out", "v.mp4", "--encoder-threads", "2"}, true, ""},
        {{"--out", "v.y4m", "--encoder-threads", "2"}, false, "--encoder-threads"},
        {{"--out", "v.mp4", "--encoder-threads", "65"}, false, "--encoder-threads"},
        {{"--trace", "t.jsonl", "--settings", ""}, false, "--settings"},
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

// What the settings decide: the length of --seconds in steps, the frames a
// video gets, its frame rate, and the frames beyond the run.
TEST(RenderToolOptions, SettlesLengthFramesAndRateOnceTheLoopIsKnown) {
    struct Case {
        std::vector<std::string> args;
        bool frame_skip;
        long steps, every;
        int rate_num, rate_den;
    };
    const Case cases[] = {
        {{"--seconds", "2", "--out", "v.mp4"}, true, 126, 2, 125, 4},  // 62.5 pictures, rounded up
        {{"--seconds", "2", "--out", "v.mp4"}, false, 125, 1, 125, 2},
        {{"--seconds", "2", "--fps", "30", "--out", "v.mp4"}, true, 120, 2, 30, 1},
        {{"--seconds", "2", "--fps", "60", "--out", "v.mp4"}, false, 120, 1, 60, 1},
        {{"--steps", "100", "--every", "10", "--y4m", "-"}, true, 100, 10, 25, 4},
        {{"--steps", "100", "--every", "4", "--fps", "30", "--y4m", "-"}, true, 100, 4, 15, 1},
    };
    for (const Case& c : cases) {
        std::string error;
        auto o = parse_options(c.args, error);
        ASSERT_TRUE(o) << error;
        ASSERT_TRUE(cw::render_tool::settle_options(*o, c.frame_skip, error)) << error;
        int num = 0, den = 0;
        cw::render_tool::frame_rate(*o, c.frame_skip, num, den);
        EXPECT_EQ(o->steps, c.steps) << c.args[1];
        EXPECT_EQ(o->every, c.every) << c.args[1];
        EXPECT_EQ(num, c.rate_num) << c.args[1];
        EXPECT_EQ(den, c.rate_den) << c.args[1];
    }
    const std::vector<std::string> beyond[] = {
        {"--steps", "10", "--at", "11", "--out", "a.png"},
        {"--steps", "10", "--from", "11", "--out", "a.y4m"},
        {"--steps", "20", "--every", "5", "--out", "a.png"},  // four frames, one name
    };
    for (const auto& args : beyond) {
        std::string error;
        auto o = parse_options(args, error);
        ASSERT_TRUE(o) << error;
        EXPECT_FALSE(cw::render_tool::settle_options(*o, true, error)) << args[2];
    }
}

TEST(RenderToolOptions, ChoosesFramesAndNamesThem) {
    std::string error;
    const auto o = parse_options(
        {"--steps", "100", "--every", "30", "--at", "7,1,7", "--out", "out/f%04d.png"}, error);
    ASSERT_TRUE(o) << error;
    std::vector<long> chosen;
    for (long step = 1; step <= 100; ++step)
        if (cw::render_tool::frame_wanted(*o, step)) chosen.push_back(step);
    EXPECT_EQ(chosen, (std::vector<long>{1, 7, 30, 60, 90}));
    // --from leaves out what comes before it; with frame skipping the
    // odd step after a rendering step shows that step's picture.
    auto from =
        parse_options({"--steps", "100", "--every", "3", "--from", "50", "--y4m", "-"}, error);
    ASSERT_TRUE(from) << error;
    EXPECT_FALSE(cw::render_tool::frame_wanted(*from, 48));
    EXPECT_TRUE(cw::render_tool::frame_wanted(*from, 51));
    EXPECT_TRUE(cw::render_tool::picture_needed(*from, 50, true));
    EXPECT_FALSE(cw::render_tool::picture_needed(*from, 50, false));
    EXPECT_EQ(cw::render_tool::frame_path("out/f%04d.png", 7), "out/f0007.png");
    EXPECT_EQ(cw::render_tool::frame_path("f%d.png", 1234), "f1234.png");
    EXPECT_EQ(cw::render_tool::frame_path("plain.png", 3), "plain.png");
    // The widest pattern the parser takes is formatted whole.
    EXPECT_EQ(cw::render_tool::frame_path("f%099d.png", 42), "f" + std::string(97, '0') + "42.png");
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
    int run(const std::string& args, const char* first = "--quiet ") {
        const std::string command = "cd '" + dir_.string() + "' && '" CW_RENDER_TOOL "' " + first +
                                    args + " 2>'" + (dir_ / "stderr.txt").string() + "'";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string error_text() { return contents("stderr.txt"); }
    std::string contents(const std::string& name) {
        std::ifstream in(dir_ / name, std::ios::binary);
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
        ASSERT_TRUE(
            cw::read_png_rgb((dir_ / ("frame" + std::string(step) + ".png")).string(), actual));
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
    EXPECT_EQ(run("--steps 10 --trace t.jsonl"), 1);
    EXPECT_NE(error_text().find("Can't initialize display."), std::string::npos) << error_text();
}

TEST_F(RenderToolRun, NoArgumentPrintsTheUsageAndEndsWithStatusTwo) {
    EXPECT_EQ(run("", ""), 2);
    EXPECT_NE(error_text().find("usage: chromaweave-render"), std::string::npos) << error_text();
}

// Without --seed the seed is new every run, and printed so the run can be repeated.
TEST_F(RenderToolRun, RandomSeedIsPrintedAndRepeatsTheRun) {
    ASSERT_EQ(run("--size 64x36 --steps 2 --at 2 --out a.png"), 0) << error_text();
    const std::string said = error_text();
    const std::size_t at = said.find("--seed ");
    ASSERT_NE(at, std::string::npos) << said;
    const std::string seed = said.substr(at + 7, said.find(' ', at + 7) - at - 7);
    ASSERT_EQ(run("--size 64x36 --steps 2 --at 2 --out b.png --seed " + seed), 0) << error_text();
    EXPECT_EQ(error_text().find("--seed"), std::string::npos) << "a given seed is not printed";
    EXPECT_EQ(contents("a.png"), contents("b.png"));
}

std::size_t frames_in(const std::string& y4m) {
    std::size_t n = 0;
    for (std::size_t at = y4m.find("FRAME\n"); at != std::string::npos;
         at = y4m.find("FRAME\n", at + 1))
        ++n;
    return n;
}

// A long video in pieces: the art fast-forwards to --from without drawing,
// and the pieces, joined, are the one run's stream byte for byte. The pieces
// are drawn by several workers and the whole run by one thread, so the same
// bytes also say that a frame is the same whichever thread drew it. 1400
// steps see a layer start (a texture made) and one retire.
TEST_F(RenderToolRun, PiecesMadeWithFromJoinToTheOneThreadRun) {
    ASSERT_EQ(run("--seed 5 --size 160x90 --steps 1400 --jobs 1 --out whole.y4m"), 0)
        << error_text();
    ASSERT_EQ(run("--seed 5 --size 160x90 --steps 700 --jobs 3 --out a.y4m"), 0) << error_text();
    ASSERT_EQ(run("--seed 5 --size 160x90 --from 701 --steps 1400 --jobs 3 --out b.y4m"), 0)
        << error_text();
    const std::string whole = contents("whole.y4m"), a = contents("a.y4m"), b = contents("b.y4m");
    EXPECT_EQ(whole.substr(0, whole.find('\n')), "YUV4MPEG2 W160 H90 F125:4 Ip A1:1 C420jpeg XCOLORRANGE=LIMITED");
    EXPECT_EQ(frames_in(whole), 700u);
    ASSERT_EQ(a.substr(0, a.find('\n')), b.substr(0, b.find('\n')));
    EXPECT_TRUE(whole == a + b.substr(b.find('\n') + 1)) << "the joined pieces differ";
}

// A window, with frame skipping: --every 1 writes each rendering step's
// picture twice and step 1's black before any picture. Every PNG is the
// same from eight workers as from one thread.
TEST_F(RenderToolRun, ParallelFramesAreTheOneThreadFrames) {
    settings("Windowwidth = 96\r\n");
    fs::create_directories(dir_ / "one");
    fs::create_directories(dir_ / "eight");
    ASSERT_EQ(run("--seed 9 --steps 40 --every 1 --jobs 1 --out one/f%d.png"), 0) << error_text();
    ASSERT_EQ(run("--seed 9 --steps 40 --every 1 --jobs 8 --out eight/f%d.png"), 0) << error_text();
    for (int step = 1; step <= 40; ++step) {
        const std::string name = cw::render_tool::frame_path("f%d.png", step);
        const std::string one = contents("one/" + name);
        ASSERT_FALSE(one.empty()) << name;
        EXPECT_TRUE(one == contents("eight/" + name)) << name;
    }
    EXPECT_TRUE(contents("one/f2.png") == contents("one/f3.png"));
    EXPECT_FALSE(contents("one/f1.png") == contents("one/f2.png"));
}

// --seconds and --fps: the frame count and the rate the stream declares.
TEST_F(RenderToolRun, SecondsAndFpsGiveTheFramesAndTheRate) {
    struct Case {
        const char* args;
        const char* header;
        std::size_t frames;
    };
    const Case cases[] = {
        {"--fps 30", "YUV4MPEG2 W64 H36 F30:1 Ip A1:1 C420jpeg XCOLORRANGE=LIMITED", 30},
        {"--fps 60", "YUV4MPEG2 W64 H36 F60:1 Ip A1:1 C420jpeg XCOLORRANGE=LIMITED", 60},
        {"--fps native", "YUV4MPEG2 W64 H36 F125:4 Ip A1:1 C420jpeg XCOLORRANGE=LIMITED", 31},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(run("--seed 2 --size 64x36 --seconds 1 --out v.y4m " + std::string(c.args)), 0)
            << error_text();
        const std::string y4m = contents("v.y4m");
        EXPECT_EQ(y4m.substr(0, y4m.find('\n')), c.header) << c.args;
        EXPECT_EQ(frames_in(y4m), c.frames) << c.args;
    }
}

#if defined(CW_HAVE_FFMPEG)
// MP4 and WebM files, read back by FFmpeg's own prober: the codec, the
// size, the tags players go by, the frames; an MP4's index comes before its
// data, so that a browser plays it as it arrives. AV1 at a size SVT-AV1
// refuses (below 64) takes libaom.
TEST_F(RenderToolRun, VideoFilesHoldTheCodecTheirExtensionChooses) {
    if (std::system("command -v ffprobe >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffprobe";
    struct Case {
        std::string name, args, probe;
    };
    const Case cases[] = {
        {"v.mp4", "--size 128x72", "h264,128,72,tv,smpte170m,smpte170m,smpte170m,30/1,30"},
        {"v.webm", "--size 128x72", "vp9,128,72,tv,smpte170m,smpte170m,smpte170m,30/1,30"},
        {"v.mkv", "--size 33x17 --codec av1", "av1,33,17,tv,smpte170m,smpte170m,smpte170m,30/1,30"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(run("--seed 2 --seconds 1 --fps 30 " + c.args + " --out " + c.name), 0)
            << error_text();
        const std::string command =
            "ffprobe -v error -count_frames -show_entries "
            "stream=codec_name,width,height,color_range,color_space,color_transfer,color_primaries,"
            "r_frame_rate,nb_read_frames -of csv=p=0 '" +
            (dir_ / c.name).string() + "' >'" + (dir_ / "probe.txt").string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << c.name;
        std::string probe = contents("probe.txt");
        probe = probe.substr(0, probe.find('\n'));
        EXPECT_EQ(probe, c.probe) << c.name << " " << c.args;
    }
    const std::string mp4 = contents("v.mp4");
    EXPECT_LT(mp4.find("moov"), mp4.find("mdat")) << "the index comes after the data";
}
#endif

TEST_F(RenderToolRun, BadArgumentsWriteNothing) {
    EXPECT_EQ(run("--steps 10 --at 20 --out f.png --trace t.jsonl"), 2);
    EXPECT_NE(error_text().find("beyond --steps"), std::string::npos) << error_text();
    EXPECT_FALSE(fs::exists(dir_ / "t.jsonl"));
    EXPECT_FALSE(fs::exists(dir_ / "f.png"));
    EXPECT_EQ(run("--steps 10 --at 5 --out nowhere/f.png"), 2);
    EXPECT_NE(error_text().find("no such folder"), std::string::npos) << error_text();
    EXPECT_EQ(run("--steps 10 --out nowhere/v.mp4"), 2);
    EXPECT_NE(error_text().find("no such folder"), std::string::npos) << error_text();
}

// Runs a shell script in `folder` with bash; its status.
int shell(const fs::path& folder, const std::string& script) {
    const std::string command = "cd '" + folder.string() + "' && bash -c '" + script + "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary files a run writes through: none may be left.
std::vector<std::string> temporaries_in(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename().string().find(".part-") != std::string::npos)
            found.push_back(entry.path().string());
    return found;
}

// Every output is checked before the run, written with every write
// checked, and given its name only when the run ended well: a refused or
// failed run leaves the user's files as they were, with one line saying
// why. Each case runs in a folder of its own holding PRECIOUS in a.y4m,
// a.mp4 and t.jsonl; `after` is a shell test that must then hold.
TEST_F(RenderToolRun, OutputsAreCheckedFirstAndNeverLeftHalfWritten) {
    struct Case {
        std::string before;  // shell lines run first
        std::string args;    // after --quiet --seed 1
        int status;
        std::string said;  // in the one line on standard error
        std::string after;
        std::string pipe = "cat >stdout.bin";  // where standard output goes
        bool unwritable = false;  // run as one who cannot write ro/ or a read-only file
    };
    const std::string precious =
        "[ \"$(cat a.y4m a.mp4 t.jsonl)\" = \"$(printf \"PRECIOUS\\nPRECIOUS\\nPRECIOUS\")\" ]";
    const std::vector<Case> cases = {
        {"", "--size 64x36 --steps 4 --out - --trace -", 2, "standard output", "[ ! -s stdout.bin ]"},
        {"", "--size 64x36 --steps 4 --out a.y4m --trace ./a.y4m", 2, "same file", precious},
        {"ln -s a.y4m l.y4m", "--size 64x36 --steps 4 --out a.y4m --trace l.y4m", 2, "same file",
         precious},
        {"ln t.jsonl h.jsonl", "--size 64x36 --steps 4 --trace t.jsonl --y4m h.jsonl", 2,
         "same file", precious},
        {"", "--size 64x36 --steps 4 --out a.y4m --trace x/../t.jsonl", 2, "no such folder",
         precious},
        {"", "--size 64x36 --steps 4 --every 2 --y4m p2.png --out p%d.png", 2, "names too",
         "[ ! -e p2.png ]"},
        {"", "--size 64x36 --seconds 1 --every 4 --trace p0008.png --out p%04d.png", 2,
         "names too", "[ ! -e p0008.png ]"},
        {"", "--size 64x36 --steps 4 --out a.y4m --y4m b.y4m", 2, "one Y4M stream",
         precious + " && [ ! -e b.y4m ]"},
        {"", "--size 64x36 --out a.y4m", 2, "no frame to write", precious},
        {"", "--size 64x36 --seconds 1", 2, "nothing to write", precious},
        {"", "--size 64x36 --steps 4 --out a.y4m --trace nowhere/t.jsonl", 2, "no such folder",
         precious},
        {"printf \"Windowwidth = 64\\r\\n\" >settings.ini", "--steps 4 --out a.y4m --trace settings.ini",
         2, "settings file", precious + " && grep -q Windowwidth settings.ini"},
        {"mkdir ro", "--size 64x36 --steps 2 --at 2 --out ro/a.png", 2, "Permission denied",
         "[ -z \"$(ls -A ro)\" ]", "cat >stdout.bin", true},
        {"mkdir ro", "--size 64x36 --steps 4 --out ro/a.y4m", 2, "Permission denied",
         "[ -z \"$(ls -A ro)\" ]", "cat >stdout.bin", true},
        // A file made read-only is not replaced behind its back.
        {"chmod 444 a.y4m", "--size 64x36 --steps 4 --out a.y4m", 2, "Permission denied", precious,
         "cat >stdout.bin", true},
        {"printf \"Windowed = 0\\r\\nFullscreenwidth = 1024\\r\\n\" >settings.ini",
         "--steps 4 --out a.y4m --trace t.jsonl", 1, "Can't initialize display.", precious},
        {"", "--size 64x36 --steps 4 --trace /dev/full", 1,
         "cannot write /dev/full: No space left on device", precious},
        {"", "--size 16x9 --steps 20000 --trace -", 1, "cannot write standard output: Broken pipe",
         precious, "head -c 1000 >/dev/null"},
        // A picture that cannot be written half-way: the earlier ones of the
        // run are not given their names either.
        {"echo PRECIOUS >f2.png; mkdir f6.png", "--size 64x36 --steps 8 --every 2 --out f%d.png", 1,
         "cannot write f6.png: it is a folder", "[ \"$(cat f2.png)\" = PRECIOUS ] && [ ! -e f4.png ]"},
        {"", "--size 64x36 --steps 6 --at 2,4,6 --out f%099d.png", 0, "",
         "[ \"$(ls f0*.png | wc -l)\" = 3 ] && [ -s f$(printf %099d 6).png ]"},
        {"echo PRECIOUS >a.png.part", "--size 64x36 --steps 2 --at 2 --out a.png", 0, "",
         "[ \"$(cat a.png.part)\" = PRECIOUS ] && [ -s a.png ]"},
        {"", "--size 64x36 --steps 4 --out a.y4m", 0, "", "head -c 9 a.y4m | grep -q YUV4MPEG2"},
#if defined(CW_HAVE_FFMPEG)
        {"", "--size 65x37 --steps 4 --out a.mp4", 2, "even sides", precious},
        {"", "--size 64x36 --steps 4 --out a.mp4 --y4m ./a.mp4", 2, "same file", precious},
        {"mkdir ro", "--size 64x36 --steps 4 --out ro/a.mp4", 2, "Permission denied",
         "[ -z \"$(ls -A ro)\" ]", "cat >stdout.bin", true},
        // Names that look like addresses are files here.
        {"", "--size 64x36 --steps 4 --out \"tcp:127.0.0.1:9?x=.mkv\"", 0, "",
         "[ -s \"tcp:127.0.0.1:9?x=.mkv\" ]"},
        {"", "--size 64x36 --steps 4 --out pipe:1.mkv", 0, "",
         "[ -s pipe:1.mkv ] && [ ! -s stdout.bin ]"},
#endif
    };
    // Root writes anywhere: the unwritable folder is then another user's view.
    const bool root = geteuid() == 0;
    int index = 0;
    for (const Case& c : cases) {
        const fs::path folder = dir_ / std::to_string(index++);
        fs::create_directories(folder);
        std::string script = "echo PRECIOUS >a.y4m; echo PRECIOUS >a.mp4; echo PRECIOUS >t.jsonl; " +
                             (c.before.empty() ? std::string() : c.before + "; ");
        if (c.unwritable && !root) script += "[ ! -d ro ] || chmod 555 ro; ";
        const std::string user =
            c.unwritable && root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
        script += user + "\"" CW_RENDER_TOOL "\" --quiet --seed 1 " + c.args + " 2>stderr.txt | " +
                  c.pipe + "; exit ${PIPESTATUS[0]}";
        // The script goes inside single quotes.
        std::string quoted;
        for (char ch : script) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
        const int status = shell(folder, quoted);
        const std::string said = read_all(folder / "stderr.txt");
        EXPECT_EQ(status, c.status) << c.args << "\n" << said;
        if (c.status == 0) {
            EXPECT_EQ(said, "") << c.args;
        } else {
            EXPECT_NE(said.find(c.said), std::string::npos) << c.args << "\n" << said;
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.args << "\n" << said;
        }
        std::string after;
        for (char ch : c.after) after += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
        EXPECT_EQ(shell(folder, after), 0) << c.args << "\nafterwards not: " << c.after;
        EXPECT_EQ(temporaries_in(folder), std::vector<std::string>{}) << c.args;
        if (c.unwritable && fs::exists(folder / "ro"))
            fs::permissions(folder / "ro", fs::perms::owner_all);
    }
}

// A run stopped half-way (SIGINT from the terminal, SIGTERM from a job
// runner) removes what it was writing: the earlier file stays as it was,
// and nothing half-written is left under any name.
TEST_F(RenderToolRun, InterruptedRunLeavesTheEarlierFileAsItWas) {
    std::vector<std::pair<int, std::string>> cases = {{SIGINT, "a.y4m"}, {SIGTERM, "a.y4m"}};
#if defined(CW_HAVE_FFMPEG)
    cases.push_back({SIGTERM, "a.mkv"});
    cases.push_back({SIGINT, "a.mp4"});
#endif
    for (const auto& [signal, name] : cases) {
        const fs::path folder = dir_ / (std::to_string(signal) + name);
        fs::create_directories(folder);
        std::ofstream(folder / name) << "PRECIOUS\n";
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (chdir(folder.c_str()) != 0) _exit(100);
            std::freopen("stderr.txt", "w", stderr);
            execl(CW_RENDER_TOOL, CW_RENDER_TOOL, "--quiet", "--seed", "1", "--size", "320x176",
                  "--steps", "200000", "--jobs", "1", "--out", name.c_str(),
                  static_cast<char*>(nullptr));
            _exit(101);
        }
        // Stopped once its temporary file has grown (an encoder holds back
        // its first few frames), whatever the machine's load.
        bool growing = false;
        for (int wait = 0; wait < 6000 && !growing; ++wait) {
            for (const std::string& t : temporaries_in(folder))
                if (fs::file_size(t) > 20000) growing = true;
            if (!growing) usleep(10000);
        }
        EXPECT_TRUE(growing) << name << ": no temporary file grew";
        kill(child, signal);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << name << " " << status;
        EXPECT_EQ(read_all(folder / name), "PRECIOUS\n") << name;
        EXPECT_EQ(temporaries_in(folder), std::vector<std::string>{}) << name;
    }
}

// A disk that fills up mid-run: the write fails with the system's reason,
// and the earlier files are kept. A small tmpfs where the system lets us
// mount one, else a file size limit, which fails the write the same way.
TEST_F(RenderToolRun, FullDiskFailsTheRunAndKeepsTheEarlierFiles) {
    fs::create_directories(dir_ / "small");
    const bool mounted = shell(dir_, "mount -t tmpfs -o size=256k tmpfs small 2>/dev/null") == 0;
    const std::string limit = mounted ? "" : "trap \"\" XFSZ; ulimit -f 256; ";
    const std::string reason = mounted ? "No space left on device" : "File too large";
    const std::string cases[] = {
        "--size 320x176 --steps 400 --out small/a.y4m",
        "--size 16x9 --steps 40000 --trace small/t.jsonl",
#if defined(CW_HAVE_FFMPEG)
        "--size 320x176 --steps 2000 --quality 0 --out small/a.mkv",
#endif
    };
    for (const std::string& args : cases) {
        const std::string name = args.substr(args.find("small/"));
        std::ofstream(dir_ / name) << "PRECIOUS\n";
        const int status = shell(dir_, limit + "\"" CW_RENDER_TOOL "\" --quiet --seed 1 " + args +
                                           " 2>stderr.txt");
        const std::string said = read_all(dir_ / "stderr.txt");
        EXPECT_EQ(status, 1) << args << "\n" << said;
        EXPECT_EQ(said, "chromaweave-render: cannot write " + name + ": " + reason + "\n") << args;
        EXPECT_EQ(read_all(dir_ / name), "PRECIOUS\n") << args;
        EXPECT_EQ(temporaries_in(dir_ / "small"), std::vector<std::string>{}) << args;
        fs::remove(dir_ / name);
    }
    if (mounted) shell(dir_, "umount small");
}

// The same command gives the same frames whoever runs it: a per-user
// settings.ini is never read, only ./settings.ini or the --settings file.
TEST_F(RenderToolRun, SettingsComeFromTheFolderOrSettingsNeverFromTheUser) {
    fs::create_directories(dir_ / "home/.config/Quillmoor");
    std::ofstream(dir_ / "home/.config/Quillmoor/settings.ini") << "Windowwidth = 320\r\n";
    std::ofstream(dir_ / "mine.ini") << "Windowwidth = 96\r\n";
    // The runs inherit a home whose settings would make the frames 320x176.
    struct Restore {
        std::string name, value;
        bool had;
        ~Restore() { had ? setenv(name.c_str(), value.c_str(), 1) : unsetenv(name.c_str()); }
    };
    std::vector<std::unique_ptr<Restore>> restore;
    for (const auto& [name, value] : {std::pair<const char*, fs::path>{"HOME", dir_ / "home"},
                                      {"XDG_CONFIG_HOME", dir_ / "home/.config"}}) {
        const char* old = std::getenv(name);
        restore.push_back(std::make_unique<Restore>(Restore{name, old ? old : "", old != nullptr}));
        setenv(name, value.c_str(), 1);
    }
    struct Case {
        std::string settings;  // ./settings.ini, none when empty
        std::string args;
        int width, height;
    };
    const Case cases[] = {
        {"", "", 640, 352},
        {"Windowwidth = 128\r\n", "", 128, 70},
        {"Windowwidth = 128\r\n", "--settings mine.ini", 96, 53},
        {"StoreUserDataLocally = 0\r\nSavePrefsOnExit = 1\r\n", "", 640, 352},
    };
    for (const Case& c : cases) {
        fs::remove(dir_ / "settings.ini");
        if (!c.settings.empty()) settings(c.settings);
        ASSERT_EQ(run("--seed 1 --steps 2 --at 2 --out f.png " + c.args), 0) << error_text();
        cw::PngImage frame;
        ASSERT_TRUE(cw::read_png_rgb((dir_ / "f.png").string(), frame));
        EXPECT_EQ(frame.width, c.width) << c.settings << c.args;
        EXPECT_EQ(frame.height, c.height) << c.settings << c.args;
    }
    // It writes nothing it was not asked for: no preferences, no folder.
    EXPECT_FALSE(fs::exists(dir_ / "preferences.ini"));
    EXPECT_FALSE(fs::exists(dir_ / "home/.config/Quillmoor/preferences.ini"));
    EXPECT_EQ(run("--steps 2 --at 2 --out f.png --settings missing.ini"), 2);
    EXPECT_NE(error_text().find("cannot read missing.ini"), std::string::npos) << error_text();
#if !defined(_WIN32)
    // A FIFO is refused at once, never opened (an open would wait for a writer).
    ASSERT_EQ(::mkfifo((dir_ / "fifo.ini").c_str(), 0666), 0);
    EXPECT_EQ(run("--steps 2 --at 2 --out f.png --settings fifo.ini"), 2);
    EXPECT_NE(error_text().find("fifo.ini is not a file"), std::string::npos) << error_text();
#endif
}

// Memory that runs out, in the frame workers or on the main thread, ends
// the run with status 1 and one line, never with an abort, and drops its
// outputs. The address-space limit stands for a small machine; the
// sanitizer's own reservations would not fit under it.
TEST_F(RenderToolRun, OutOfMemoryEndsWithOneLineAndStatusOne) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more than the limit";
#endif
    const std::string cases[] = {
        "--size 4096x4096 --steps 8 --every 2 --jobs 8 --out a.y4m",      // in the workers
        "--size 8192x8192 --steps 2 --at 2 --jobs 1 --out a.png",         // the display
    };
    for (const std::string& args : cases) {
        std::ofstream(dir_ / "a.y4m") << "PRECIOUS\n";
        const int status = shell(dir_, "ulimit -v 600000; \"" CW_RENDER_TOOL "\" --quiet --seed 1 " +
                                           args + " 2>stderr.txt");
        const std::string said = read_all(dir_ / "stderr.txt");
        EXPECT_EQ(status, 1) << args << "\n" << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << args << "\n" << said;
        EXPECT_EQ(read_all(dir_ / "a.y4m"), "PRECIOUS\n") << args;
        EXPECT_FALSE(fs::exists(dir_ / "a.png")) << args;
        EXPECT_EQ(temporaries_in(dir_), std::vector<std::string>{}) << args;
    }
}

// The progress bar (on a terminal only) counts the steps asked for: a
// piece from step 3001 starts at 0 %, not at the 92 % of the steps run.
TEST_F(RenderToolRun, ProgressCountsTheRequestedSteps) {
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
    ASSERT_EQ(shell(dir_, "script -qec \"\\\"" CW_RENDER_TOOL "\\\" --seed 1 --size 16x9 --from 3001 "
                          "--steps 3250 --trace t.jsonl\" /dev/null >tty.txt"),
              0);
    std::string shown = read_all(dir_ / "tty.txt");
    std::vector<int> percents;
    for (std::size_t at = shown.find("%  step"); at != std::string::npos;
         at = shown.find("%  step", at + 1))
        percents.push_back(std::atoi(shown.c_str() + at - 3));
    ASSERT_FALSE(percents.empty()) << shown;
    EXPECT_EQ(percents.front(), 0) << shown;
    EXPECT_EQ(percents.back(), 100) << shown;
    EXPECT_NE(shown.find("step 3001 of 3250"), std::string::npos) << shown;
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

// The fast conversion (SSE2, whole rows, threads) against the plain one,
// byte for byte: sizes odd and even, narrower than one vector and not a
// multiple of one, every channel value at the extremes and at random.
TEST(RenderToolYuv, FastConversionIsTheReferenceByteForByte) {
    std::uint64_t state = 12345;
    auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(state >> 32);
    };
    cw::BandPool pool(3);
    const std::pair<int, int> sizes[] = {{1, 1},  {2, 2},   {3, 5},   {17, 9},
                                         {33, 2}, {64, 36}, {161, 91}};
    for (const auto& [w, h] : sizes) {
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) *
                                          static_cast<std::size_t>(h));
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            // A quarter of the pixels at the extremes of each channel, so
            // the sums that saturate or go negative are met.
            const std::uint32_t r = next();
            pixels[i] = (r & 3) == 0 ? ((r & 4 ? 0xFF0000u : 0) | (r & 8 ? 0xFF00u : 0) |
                                        (r & 16 ? 0xFFu : 0) | (r & 32 ? 0xFF000000u : 0))
                                     : next();
        }
        const cw::FrameView frame{pixels.data(), w, h, w};
        const std::size_t cw = static_cast<std::size_t>((w + 1) / 2),
                          ch = static_cast<std::size_t>((h + 1) / 2);
        const std::size_t bytes =
            static_cast<std::size_t>(w) * static_cast<std::size_t>(h) + 2 * cw * ch;
        std::vector<std::uint8_t> expected(bytes), fast(bytes), threaded(bytes);
        auto planes = [&](std::vector<std::uint8_t>& b) {
            std::uint8_t* y = b.data();
            return cw::render_tool::Yuv420Planes{y, y + w * h, y + w * h + cw * ch, w,
                                                 static_cast<std::ptrdiff_t>(cw)};
        };
        cw::render_tool::convert_block_rows_reference(frame, w, h, planes(expected), 0,
                                                      (h + 1) / 2);
        cw::render_tool::convert_block_rows(frame, w, h, planes(fast), 0, (h + 1) / 2);
        cw::render_tool::convert_frame(frame, w, h, planes(threaded), &pool);
        EXPECT_TRUE(fast == expected) << w << "x" << h;
        EXPECT_TRUE(threaded == expected) << w << "x" << h;
    }
}

}  // namespace
