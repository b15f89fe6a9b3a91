// The command line of chromaweave-render.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cw::render_tool {

struct RenderOptions {
    std::uint64_t seed = 1;
    long steps = 1;
    long every = 0;             // > 0: write every K-th step's frame
    std::vector<long> at;       // steps whose frames are written, ascending
    std::string out_pattern;    // PNG name, with %d (or %0Nd) for the step
    std::string y4m_path;       // "-" for standard output
    std::string trace_path;
    int desktop_width = 1920;
    int desktop_height = 1080;
    bool quiet = false;
    bool help = false;
    bool version = false;
};

// Parses argv; on a bad argument returns nothing and sets `error` to one line.
std::optional<RenderOptions> parse_options(const std::vector<std::string>& args,
                                           std::string& error);

// True when the step's frame is asked for.
bool frame_wanted(const RenderOptions& options, long step);

// The PNG name for a step: the pattern with its one %d or %0Nd replaced.
std::string frame_path(const std::string& pattern, long step);

extern const char* const kUsage;

}  // namespace cw::render_tool
