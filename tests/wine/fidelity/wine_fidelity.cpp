// Compares a frame of the real Direct3D 7 device (captured by
// chromaweave-test.exe under Wine with the test switches) with the software
// device's frame of the same seed, settings and presentation, run here on
// the headless platform.
//
//   cw-wine-fidelity --capture FILE.png --seed N --present S
//                    [--tolerance T] [--min-share X] [--out PREFIX] [--desktop WxH]
//                    [--hosted WxH]
//
// The web tests use it the same way for the page's frames (WebGL 2 or the
// 2D canvas), with the browser's screen as the desktop (default 1280x1024,
// Wine's). --hosted runs the program in a window of that client size that
// something else owns, as the screen saver's preview (/p) is run.
//
// Both runs read settings.ini from the current folder and use the headless
// platform's virtual clock (on Wine through CHROMAWEAVE_TEST_VIRTUAL_CLOCK),
// so the art and the logo fade are the same; both frames are captured by
// the same TestHooksPlatform, as the S-th presentation is about to be
// shown. Writes PREFIX-direct3d.png, PREFIX-software.png and, where they
// differ, PREFIX-diff.png (PREFIX defaults to "fidelity"). Prints the share
// of pixels whose channels all lie within ±T (default 2) and where the
// others lie, so a mismatch can be traced to pixel centres, blend rounding,
// the colour key or filtering. Exits 1 when the share is below X (default 0:
// report only), 2 on a usage or input error.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "hosts/test_hooks_platform.h"
#include "platform/headless/headless_platform.h"
#include "platform/soft/png_writer.h"
#include "shell/program.h"
#include "shell/shell.h"

namespace {

struct Options {
    std::string capture;
    std::uint64_t seed = 1;
    long present = 1;
    int tolerance = 2;
    double min_share = 0.0;
    std::string out = "fidelity";
    int desktop_width = 1280, desktop_height = 1024;
    int hosted_width = 0, hosted_height = 0;  // 0: the program's own window
};

bool parse_size(const char* value, int& width, int& height) {
    return std::sscanf(value, "%dx%d", &width, &height) == 2 && width >= 1 && height >= 1 &&
           width <= 16384 && height <= 16384;
}

// The software device's frame: the program on the headless platform with
// its own virtual clock and the seed, captured by the test switches' own
// capture at the same presentation as on Wine.
bool render_headless(const Options& o, const std::string& path, cw::PngImage& out) {
    cw::HeadlessOptions options;
    options.desktop_width = o.desktop_width;
    options.desktop_height = o.desktop_height;
    options.random_seed = o.seed;
    options.keyboard_available = true;
    options.echo_message_boxes = true;
    cw::HeadlessPlatform headless(options);
    cw::test::TestHooks hooks;
    hooks.capture_path = path;
    hooks.capture_steps = {static_cast<int>(o.present)};
    cw::test::TestHooksPlatform platform(headless, hooks, [] { return std::string("software"); });
    auto program = std::make_unique<cw::Program>(&platform);  // large: on the heap
    if (o.hosted_width > 0) program->host = cw::hosted_window(o.hosted_width, o.hosted_height);
    std::remove(path.c_str());
    cw::ProgramRun run(*program);
    run.start();
    // Two steps a presentation at most; the capture ends the program.
    for (long step = 0; step < 2 * o.present + 10 && !run.step().ended; ++step) {
    }
    run.finish();
    return cw::read_png_rgb(path, out);
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return false;
        const char* value = argv[++i];
        if (arg == "--capture")
            o.capture = value;
        else if (arg == "--seed")
            o.seed = std::strtoull(value, nullptr, 10);
        else if (arg == "--present")
            o.present = std::strtol(value, nullptr, 10);
        else if (arg == "--tolerance")
            o.tolerance = std::atoi(value);
        else if (arg == "--min-share")
            o.min_share = std::strtod(value, nullptr);
        else if (arg == "--out")
            o.out = value;
        else if (arg == "--desktop") {
            if (!parse_size(value, o.desktop_width, o.desktop_height)) return false;
        } else if (arg == "--hosted") {
            if (!parse_size(value, o.hosted_width, o.hosted_height)) return false;
        } else
            return false;
    }
    return !o.capture.empty() && !o.out.empty() && o.present >= 1 && o.present <= 100000000 &&
           o.tolerance >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fputs(
            "usage: cw-wine-fidelity --capture FILE.png --seed N --present S "
            "[--tolerance T] [--min-share X] [--out PREFIX] [--desktop WxH] [--hosted WxH]\n",
            stderr);
        return 2;
    }
    cw::PngImage wine;
    if (!cw::read_png_rgb(o.capture, wine)) {
        std::fprintf(stderr, "cw-wine-fidelity: %s is not a PNG capture\n", o.capture.c_str());
        return 2;
    }
    cw::PngImage soft;
    if (!render_headless(o, o.out + "-software.png", soft)) {
        std::fputs("cw-wine-fidelity: the headless run showed no such presentation\n", stderr);
        return 2;
    }
    cw::write_png_rgb(o.out + "-direct3d.png", wine.view());
    cw::compare_frames(wine.view(), soft.view(), o.out + "-diff.png");
    if (wine.width != soft.width || wine.height != soft.height) {
        std::printf("sizes differ: Direct3D %dx%d, software %dx%d\n", wine.width, wine.height,
                    soft.width, soft.height);
        return 1;
    }

    // Where the differing pixels are, to tell the causes apart:
    //  - shifted: the Direct3D pixel equals a software neighbour, above or
    //    below, left or right, or diagonal (a pixel centre or sampling
    //    position off by one: texel edges land elsewhere)
    //  - black on one side only: one device drew nothing there (colour key,
    //    coverage of a quad's edge, the viewport)
    //  - near: off by at most 8 per channel (blend rounding)
    //  - far: anything else (filtering, wrong texel, wrong blend)
    const int w = wine.width, h = wine.height;
    const long total = static_cast<long>(w) * h;
    const cw::FrameAgreement agreement = cw::frame_agreement(wine.view(), soft.view(), o.tolerance);
    const long exact = agreement.exact, within = agreement.within;
    long one_black = 0, near = 0, far = 0;
    long shifted_rows = 0, shifted_columns = 0, shifted_diagonal = 0;
    std::array<long, 9> histogram{};  // 0..7 and 8 or more
    std::vector<long> rows(static_cast<std::size_t>(h), 0), columns(static_cast<std::size_t>(w), 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint32_t a = wine.pixels[static_cast<std::size_t>(y * w + x)];
            const std::uint32_t b = soft.pixels[static_cast<std::size_t>(y * w + x)];
            const int d = cw::channel_difference(a, b);
            ++histogram[static_cast<std::size_t>(std::min(d, 8))];
            if (d <= o.tolerance) continue;
            ++rows[static_cast<std::size_t>(y)];
            ++columns[static_cast<std::size_t>(x)];
            auto matches = [&](int dx, int dy) {
                const int nx = x + dx, ny = y + dy;
                return nx >= 0 && ny >= 0 && nx < w && ny < h &&
                       cw::channel_difference(
                           a, soft.pixels[static_cast<std::size_t>(ny * w + nx)]) <= o.tolerance;
            };
            if (matches(0, -1) || matches(0, 1))
                ++shifted_rows;
            else if (matches(-1, 0) || matches(1, 0))
                ++shifted_columns;
            else if (matches(-1, -1) || matches(1, -1) || matches(-1, 1) || matches(1, 1))
                ++shifted_diagonal;
            else if ((a == 0) != (b == 0))
                ++one_black;
            else if (d <= 8)
                ++near;
            else
                ++far;
        }
    }
    const double share = static_cast<double>(within) / static_cast<double>(total);
    std::printf("frame %dx%d, seed %llu, presentation %ld\n", w, h,
                static_cast<unsigned long long>(o.seed), o.present);
    std::printf("within +-%d per channel: %.4f%% (%ld of %ld); exact: %.4f%%\n", o.tolerance,
                100.0 * share, within, total,
                100.0 * static_cast<double>(exact) / static_cast<double>(total));
    std::printf("largest channel difference histogram (0..7, 8+):");
    for (long n : histogram) std::printf(" %ld", n);
    std::printf(
        "\noutside: equal to the software pixel above or below %ld, left or right %ld, "
        "diagonal %ld; black on one side %ld; near (<=8) %ld; far %ld\n",
        shifted_rows, shifted_columns, shifted_diagonal, one_black, near, far);
    auto worst_lines = [](const std::vector<long>& counts, const char* name) {
        std::vector<int> order(counts.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
        std::stable_sort(order.begin(), order.end(), [&](int l, int r) {
            return counts[static_cast<std::size_t>(l)] > counts[static_cast<std::size_t>(r)];
        });
        std::printf("%s with most differences:", name);
        for (std::size_t i = 0; i < order.size() && i < 8; ++i)
            if (counts[static_cast<std::size_t>(order[i])] > 0)
                std::printf(" %d(%ld)", order[i], counts[static_cast<std::size_t>(order[i])]);
        std::printf("\n");
    };
    worst_lines(rows, "rows");
    worst_lines(columns, "columns");
    if (share < o.min_share) {
        std::printf("FAIL: share below %.4f%%\n", 100.0 * o.min_share);
        return 1;
    }
    return 0;
}
