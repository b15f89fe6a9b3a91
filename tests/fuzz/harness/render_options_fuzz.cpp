// libFuzzer target for chromaweave-render's options
// (tools/render/render_options.cpp). An input is the arguments, separated by
// NUL bytes. Besides the sanitizers, the checks are the options' promises:
// a refusal says why, and what is accepted is a run the tool can make.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "tools/render/render_options.h"

namespace {

using cw::render_tool::RenderOptions;

void check_settled(RenderOptions o, bool frame_skip) {
    std::string error;
    if (!cw::render_tool::settle_options(o, frame_skip, error)) {
        FUZZ_CHECK(!error.empty());
        return;
    }
    FUZZ_CHECK(o.steps >= 1 && o.from >= 1 && o.from <= o.steps);
    FUZZ_CHECK(std::is_sorted(o.at.begin(), o.at.end()));
    FUZZ_CHECK(std::adjacent_find(o.at.begin(), o.at.end()) == o.at.end());
    for (long step : o.at) {
        FUZZ_CHECK(step >= 1 && step <= o.steps);
        if (step >= o.from) FUZZ_CHECK(cw::render_tool::frame_wanted(o, step));
    }
    int num = 0, den = 0;
    cw::render_tool::frame_rate(o, frame_skip, num, den);
    FUZZ_CHECK(num > 0 && den > 0);
    // With a step in the name, each frame written gets a name of its own.
    if (o.out_pattern.find('%') != std::string::npos) {
        for (long step : {1L, 9L, 999999999L}) {
            FUZZ_CHECK(cw::render_tool::frame_path(o.out_pattern, step) !=
                       cw::render_tool::frame_path(o.out_pattern, step + 1));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> args = fuzz::split_arguments(data, size);
    std::string error;
    const std::optional<RenderOptions> options = cw::render_tool::parse_options(args, error);
    if (!options) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    const RenderOptions& o = *options;
    if (o.help || o.version) return 0;
    FUZZ_CHECK(error.empty());
    FUZZ_CHECK(o.desktop_width >= 1 && o.desktop_width <= 16384);
    FUZZ_CHECK(o.desktop_height >= 1 && o.desktop_height <= 16384);
    FUZZ_CHECK(o.jobs >= 0 && o.jobs <= 64);
    FUZZ_CHECK(!(o.seconds > 0) || o.seconds <= 15000000);
    check_settled(o, false);
    check_settled(o, true);
    return 0;
}
