#include "tools/render/render_options.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace cw::render_tool {

const char* const kUsage =
    "usage: chromaweave-render [options]\n"
    "Runs Chromaweave on a virtual display with a virtual clock and writes its frames.\n"
    "It reads settings.ini from the current folder, like the program.\n"
    "\n"
    "  --seed N          seed of the art's random generator (default 1)\n"
    "  --steps N         steps of the frame loop to run (default 1; 62.5 steps a second)\n"
    "  --every K         write the frame of every K-th step\n"
    "  --at S1,S2,...    write the frames of these steps\n"
    "  --out NAME.png    PNG files; NAME needs %d (or %05d...) for the step when more\n"
    "                    than one frame is written\n"
    "  --y4m FILE        a Y4M video stream of the frames (- for standard output)\n"
    "  --trace FILE      one JSON line per step: step, elapsed_ms and the live layers\n"
    "  --desktop WxH     size of the virtual desktop (default 1920x1080); the frames are\n"
    "                    the window's client area, or the full-screen size\n"
    "  --quiet           no progress bar\n"
    "  --help            this text\n"
    "  --version         the version\n";

namespace {

bool parse_long(const std::string& text, long& out, long min, long max) {
    long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value < min || value > max)
        return false;
    out = value;
    return true;
}

// Finds the one step placeholder of a PNG pattern: %d or %0Nd. Returns its
// position and length, or false when there is none; `error` is set when the
// pattern has a % that is not a placeholder or more than one.
bool find_placeholder(const std::string& pattern, std::size_t& pos, std::size_t& len,
                      std::string& error) {
    bool found = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') continue;
        std::size_t j = i + 1;
        if (j < pattern.size() && pattern[j] == '0') {
            ++j;
            while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9') ++j;
        }
        if (j >= pattern.size() || pattern[j] != 'd' || found || j - i > 4) {
            error = "--out: use one %d or %0Nd (N up to 99) for the step, and no other %";
            return false;
        }
        found = true;
        pos = i;
        len = j - i + 1;
        i = j;
    }
    return found;
}

}  // namespace

std::optional<RenderOptions> parse_options(const std::vector<std::string>& args,
                                           std::string& error) {
    RenderOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg == "--quiet") {
            o.quiet = true;
        } else if (arg == "--seed") {
            if (!value(v)) return std::nullopt;
            std::uint64_t seed = 0;
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), seed);
            if (ec != std::errc{} || end != v.data() + v.size()) {
                error = "--seed: not a non-negative whole number below 2^64: " + v;
                return std::nullopt;
            }
            o.seed = seed;
        } else if (arg == "--steps") {
            if (!value(v)) return std::nullopt;
            if (!parse_long(v, o.steps, 1, 1000000000)) {
                error = "--steps: not a whole number from 1 to 1000000000: " + v;
                return std::nullopt;
            }
        } else if (arg == "--every") {
            if (!value(v)) return std::nullopt;
            if (!parse_long(v, o.every, 1, 1000000000)) {
                error = "--every: not a whole number of at least 1: " + v;
                return std::nullopt;
            }
        } else if (arg == "--at") {
            if (!value(v)) return std::nullopt;
            std::size_t start = 0;
            while (start <= v.size()) {
                std::size_t comma = v.find(',', start);
                if (comma == std::string::npos) comma = v.size();
                long step = 0;
                if (!parse_long(v.substr(start, comma - start), step, 1, 1000000000)) {
                    error = "--at: not a list of steps (1,2,...): " + v;
                    return std::nullopt;
                }
                o.at.push_back(step);
                start = comma + 1;
            }
            std::sort(o.at.begin(), o.at.end());
            o.at.erase(std::unique(o.at.begin(), o.at.end()), o.at.end());
        } else if (arg == "--out") {
            if (!value(o.out_pattern)) return std::nullopt;
        } else if (arg == "--y4m") {
            if (!value(o.y4m_path)) return std::nullopt;
        } else if (arg == "--trace") {
            if (!value(o.trace_path)) return std::nullopt;
        } else if (arg == "--desktop") {
            if (!value(v)) return std::nullopt;
            std::size_t x = v.find('x');
            long w = 0, h = 0;
            if (x == std::string::npos || !parse_long(v.substr(0, x), w, 1, 16384) ||
                !parse_long(v.substr(x + 1), h, 1, 16384)) {
                error = "--desktop: not WIDTHxHEIGHT with sides from 1 to 16384: " + v;
                return std::nullopt;
            }
            o.desktop_width = static_cast<int>(w);
            o.desktop_height = static_cast<int>(h);
        } else {
            error = "unknown argument: " + arg + " (see --help)";
            return std::nullopt;
        }
    }
    if (o.help || o.version) return o;

    const bool frames_asked = o.every > 0 || !o.at.empty();
    const bool sink = !o.out_pattern.empty() || !o.y4m_path.empty();
    if (frames_asked && !sink) {
        error = "--every and --at need --out or --y4m to write the frames to";
        return std::nullopt;
    }
    if (sink && !frames_asked) {
        error = "--out and --y4m need --every or --at to choose the frames";
        return std::nullopt;
    }
    if (!o.at.empty() && o.at.back() > o.steps) {
        error = "--at: step " + std::to_string(o.at.back()) + " is beyond --steps " +
                std::to_string(o.steps);
        return std::nullopt;
    }
    if (!o.out_pattern.empty()) {
        std::size_t pos = 0, len = 0;
        const bool placeholder = find_placeholder(o.out_pattern, pos, len, error);
        if (!error.empty()) return std::nullopt;
        const long frames = o.every > 0 ? o.steps / o.every : static_cast<long>(o.at.size());
        if (!placeholder && (frames > 1 || (o.every > 0 && !o.at.empty()))) {
            error = "--out: more than one frame needs %d in the name for the step";
            return std::nullopt;
        }
    }
    return o;
}

bool frame_wanted(const RenderOptions& options, long step) {
    if (options.every > 0 && step % options.every == 0) return true;
    return std::binary_search(options.at.begin(), options.at.end(), step);
}

std::string frame_path(const std::string& pattern, long step) {
    std::size_t pos = 0, len = 0;
    std::string error;
    if (!find_placeholder(pattern, pos, len, error)) return pattern;
    int width = 0;
    if (len > 3) width = std::stoi(pattern.substr(pos + 2, len - 3));
    char digits[32];
    std::snprintf(digits, sizeof digits, "%0*ld", width, step);
    return pattern.substr(0, pos) + digits + pattern.substr(pos + len);
}

}  // namespace cw::render_tool
