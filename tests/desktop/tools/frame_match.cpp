// Compares two captured frames pixel by pixel and reports how many match:
//   frame_match EXPECTED.png ACTUAL.png [TOLERANCE [MIN-SHARE [DIFF.png]]]
// A pixel matches when no channel differs by more than TOLERANCE (default 2).
// Prints the exact and the tolerant share; fails when the tolerant share is
// below MIN-SHARE (a fraction, default 0.99), when the sizes differ, or when
// the expected frame is mostly black (a black frame proves nothing). DIFF.png,
// when given, gets a readable picture of the differences.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/soft/png_writer.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: frame_match EXPECTED ACTUAL [TOLERANCE [MIN-SHARE [DIFF]]]\n");
        return 2;
    }
    const int tolerance = argc > 3 ? std::atoi(argv[3]) : 2;
    const double min_share = argc > 4 ? std::atof(argv[4]) : 0.99;
    cw::PngImage expected, actual;
    if (!cw::read_png_rgb(argv[1], expected) || !cw::read_png_rgb(argv[2], actual)) {
        std::fprintf(stderr, "frame_match: cannot read %s or %s\n", argv[1], argv[2]);
        return 2;
    }
    if (expected.width != actual.width || expected.height != actual.height) {
        std::fprintf(stderr, "frame_match: sizes differ: %dx%d and %dx%d\n", expected.width,
                     expected.height, actual.width, actual.height);
        return 1;
    }
    const cw::FrameAgreement agreement =
        cw::frame_agreement(expected.view(), actual.view(), tolerance);
    const long total = agreement.total, exact = agreement.exact;
    long lit = 0;
    for (std::uint32_t e : expected.pixels) lit += e != 0;
    const double exact_share = static_cast<double>(exact) / static_cast<double>(total);
    const double close_share = static_cast<double>(agreement.within) / static_cast<double>(total);
    std::printf("%s: %dx%d, %.2f%% lit; %.4f%% exact, %.4f%% within %d\n", argv[2], actual.width,
                actual.height, 100.0 * static_cast<double>(lit) / static_cast<double>(total),
                100.0 * exact_share, 100.0 * close_share, tolerance);
    if (argc > 5 && exact != total) cw::compare_frames(expected.view(), actual.view(), argv[5]);
    if (lit * 4 < total) {
        std::fprintf(stderr, "frame_match: %s is mostly black\n", argv[1]);
        return 1;
    }
    return close_share >= min_share ? 0 : 1;
}
