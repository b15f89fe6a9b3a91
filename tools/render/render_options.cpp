/*
 * Turns the command line of a render run into one RenderOptions record, then answers questions
 * about it: which steps are written, at what frame rate and under which PNG name. parse_options
 * comes first and checks what the arguments alone can decide. settle_options follows once the
 * loop's frame skipping is known, because it turns seconds into steps and gives a video its
 * default step interval. The step queries and frame_rate read the settled record without changing
 * it, and the queries count on its list of chosen steps being sorted. No state is kept between
 * calls.
 */
#include "tools/render/render_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>

#include "tools/render/video_encoder.h"

namespace cw::render_tool {

// The limits and defaults quoted here are plain text, not built from the checks in parse_options
// or the initial values in RenderOptions. A changed limit or default has to be changed here as
// well, or the help will disagree with what is accepted.
const char* const kUsage =
    "usage: chromaweave-render [options]\n"
    "Runs Chromaweave on a virtual display with a virtual clock and writes its frames.\n"
    "It reads settings.ini from the current folder (or the file --settings names),\n"
    "never a per-user one, so that a command gives the same frames whoever runs\n"
    "it; --size needs none.\n"
    "\n"
    "What to run:\n"
    "  --size WxH        the full screen at this size (the desktop too), whatever\n"
    "                    settings.ini says: the usual way to make a video\n"
    "  --seconds S       length in seconds of the video (S may have a fraction)\n"
    "  --steps N         length in steps of the frame loop instead (default 1);\n"
    "                    the art takes 62.5 steps a second\n"
    "  --fps 30|60|native\n"
    "                    frame rate of the video (default native: 31.25 frames a\n"
    "                    second, or 62.5 with FrameSkip = 0). 30 and 60 re-time the\n"
    "                    art: each step's picture becomes a frame of 1/30 or 1/60 s,\n"
    "                    so the art plays 4 % slower at both: 60 steps of the\n"
    "                    art to a second of video instead of 62.5\n"
    "  --seed N          seed of the art's random generator; by default a random\n"
    "                    one, printed on standard error so the run can be repeated\n"
    "  --from STEP       write no frame before this step: the steps before it run\n"
    "                    without drawing, so pieces of one long video can be made\n"
    "                    side by side (same --seed, consecutive --from and --steps)\n"
    "  --settings FILE   read this settings file instead of ./settings.ini\n"
    "  --desktop WxH     size of the virtual desktop (default 1920x1080); without\n"
    "                    --size the frames are the window's client area, or the\n"
    "                    full-screen size, as settings.ini says\n"
    "\n"
    "What to write (at least one; nothing is drawn that nothing writes):\n"
    "  --out FILE        chosen by the extension:\n"
    "                      NAME.mp4   H.264 (FFmpeg's libx264)\n"
    "                      NAME.webm  VP9 (libvpx), or AV1 with --codec av1\n"
    "                      NAME.mkv   H.264, or --codec vp9 or av1\n"
    "                      NAME.y4m   an uncompressed Y4M stream (- for standard output)\n"
    "                      NAME.png   PNG files; NAME needs %d (or %05d...) for the\n"
    "                                 step when more than one frame is written\n"
    "                    a video gets every frame the loop draws unless --every\n"
    "                    or --at choose; PNG files need --every or --at\n"
    "  --y4m FILE        a Y4M stream as well (- for standard output)\n"
    "  --codec C         h264, vp9 or av1 for MP4, WebM and MKV files\n"
    "  --quality Q       the encoder's constant quality (CRF): lower is better and\n"
    "                    bigger; default 20 for h264 (0-51), 31 for vp9 and 35 for\n"
    "                    av1 (0-63)\n"
    "  --encoder-threads N\n"
    "                    the video encoder's threads (default 0: its own choice\n"
    "                    from the cores); give each of several pieces run side\n"
    "                    by side its share\n"
    "  --every K         write the frame of every K-th step\n"
    "  --at S1,S2,...    write the frames of these steps\n"
    "  --trace FILE      one JSON line per step from --from on: step, elapsed_ms\n"
    "                    and the live layers (- for standard output)\n"
    "Each output is a file of its own, at most one on standard output. A file is\n"
    "written under a temporary name beside it and takes its name only when the\n"
    "run ends well: a failed or interrupted run leaves the earlier file as it was.\n"
    "H.264 takes even sides only: an odd --size for it is refused.\n"
    "\n"
    "  --jobs N          frames drawn at once on as many threads (default: the\n"
    "                    cores, at most 8, or 2 into an MP4 or WebM file, when\n"
    "                    more than one frame is written); the frames are the\n"
    "                    same whatever N\n"
    "  --quiet           no progress bar\n"
    "  --help            this text\n"
    "  --version         the version\n"
    "\n"
    "Status 2: no argument (this text on standard error), a bad one, or an output\n"
    "that cannot be made; nothing is run and nothing is written.\n"
    "Status 1: the display could not be opened, a file could not be written, or\n"
    "memory ran out; the outputs are left as they were before the run.\n";

namespace {

// The whole text has to be the number: from_chars takes no leading space or plus sign, and the
// comparison with the end refuses a tail, as in "12x". Empty text and a value too large for long
// come back through ec. `out` is written only on success, so the caller's earlier value survives a
// bad text.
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
        // j runs ahead to the character that must be the d. Digits are skipped only after a 0, so
        // %5d is refused, and so is %%, since there is no escape for a plain percent sign.
        std::size_t j = i + 1;
        if (j < pattern.size() && pattern[j] == '0') {
            ++j;
            while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9') ++j;
        }
        // The bounds test comes first so that a pattern ending in % or %05 is not read past its
        // end. j - i is the distance from % to d: 3 for %05d and 4 for %099d, so more than 4 means
        // a width of over two digits after the 0. `found` is already true when a second
        // placeholder turns up.
        if (j >= pattern.size() || pattern[j] != 'd' || found || j - i > 4) {
            error = "--out: use one %d or %0Nd (N up to 99) for the step, and no other %";
            return false;
        }
        found = true;
        pos = i;
        // The length counts both the % and the d, 4 for %05d; frame_path relies on this when it
        // cuts out the width.
        len = j - i + 1;
        i = j;
    }
    return found;
}

}  // namespace

namespace {

// Splits at the first x, so 1920x1080 gives 1920 and 1080, while a second x ends up in the height
// text and fails there. Both sides are parsed into locals first, so width and height are left
// alone unless both are good.
bool parse_size(const std::string& v, int& width, int& height) {
    const std::size_t x = v.find('x');
    long w = 0, h = 0;
    if (x == std::string::npos || !parse_long(v.substr(0, x), w, 1, 16384) ||
        !parse_long(v.substr(x + 1), h, 1, 16384))
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// The extension in lower case without its dot: clip.MP4 gives mp4. A dot that belongs to a folder
// does not count, so out.d/clip gives an empty string; both kinds of slash are recognised. Only A
// to Z are lowered, which keeps the result independent of the locale.
std::string extension(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext;
}

// What a video file's extension holds, and the codec it gets by default.
bool video_container(const std::string& ext, std::string& default_codec) {
    if (ext == "mp4" || ext == "m4v" || ext == "mov" || ext == "mkv") {
        default_codec = "h264";
        return true;
    }
    if (ext == "webm") {
        default_codec = "vp9";
        return true;
    }
    return false;
}

}  // namespace

// Works in two stages: one pass that stores and checks each argument by itself, then checks
// between options after the loop, so that the order on the command line does not matter there.
// `error` has to be empty on entry, because the PNG pattern check near the end takes any text in
// it as a failure.
std::optional<RenderOptions> parse_options(const std::vector<std::string>& args,
                                           std::string& error) {
    RenderOptions o;
    bool steps_given = false, quality_given = false, threads_given = false;
    std::string quality_text;
    std::vector<std::string> given;  // the options with a value, each once
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the next argument as the option's value, whatever it looks like, and moves i past
        // it. `arg` is a reference to the option's own element, so it still names the option in
        // later error lines. Flags without a value do not come through here and may be repeated.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return false;
            }
            // A second one would silently take the place of the first.
            if (std::find(given.begin(), given.end(), arg) != given.end()) {
                error = arg + " is given twice";
                return false;
            }
            given.push_back(arg);
            out = args[++i];
            return true;
        };
        std::string v;
        // A whole-number option from min to max; `what` ends its error line.
        auto whole = [&](long& out, long min, long max, const char* what) {
            // The error line has been set by value already when it fails, so it is passed on
            // untouched.
            if (!value(v)) return false;
            if (parse_long(v, out, min, max)) return true;
            error = arg + ": not " + what + ": " + v;
            return false;
        };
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
            // Parsing into an unsigned type makes from_chars refuse a minus sign, and 2^64 or more
            // is reported as out of range instead of wrapping round.
            if (ec != std::errc{} || end != v.data() + v.size()) {
                error = "--seed: not a non-negative whole number below 2^64: " + v;
                return std::nullopt;
            }
            o.seed = seed;
            o.seed_given = true;
        } else if (arg == "--steps") {
            if (!whole(o.steps, 1, 1000000000, "a whole number from 1 to 1000000000"))
                return std::nullopt;
            // Remembered separately because steps starts at 1, so its value cannot tell an
            // explicit --steps 1 from no option at all.
            steps_given = true;
        } else if (arg == "--seconds") {
            if (!value(v)) return std::nullopt;
            char* end = nullptr;
            const double seconds = std::strtod(v.c_str(), &end);
            // 15,000,000 s at 62.5 steps a second stays within --steps' limit.
            if (v.empty() || end != v.c_str() + v.size() || !(seconds > 0) || seconds > 15000000) {
                error = "--seconds: not a length from 0 to 15000000 seconds: " + v;
                return std::nullopt;
            }
            o.seconds = seconds;
        } else if (arg == "--from") {
            if (!whole(o.from, 1, 1000000000, "a step from 1 to 1000000000")) return std::nullopt;
        } else if (arg == "--fps") {
            if (!value(v)) return std::nullopt;
            if (v == "30") {
                o.fps = Fps::thirty;
            } else if (v == "60") {
                o.fps = Fps::sixty;
            } else if (v == "native") {
                o.fps = Fps::native;
            } else {
                error = "--fps: 30, 60 or native, not " + v;
                return std::nullopt;
            }
        } else if (arg == "--every") {
            if (!whole(o.every, 1, 1000000000, "a whole number of at least 1")) return std::nullopt;
        } else if (arg == "--at") {
            if (!value(v)) return std::nullopt;
            std::size_t start = 0;
            // The test is <= so that an empty last item is still looked at: "1,2," leaves start at
            // 4, the text's size, and the empty piece fails to parse. After a good last item start
            // is one past the size and the loop ends.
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
            // Sorted and without duplicates, so "5,3,5" becomes 3, 5. frame_wanted and
            // first_written_step search the list by halving, settle_options takes the last entry
            // as the largest, and the placeholder check below takes the size as the number of
            // distinct frames.
            std::sort(o.at.begin(), o.at.end());
            o.at.erase(std::unique(o.at.begin(), o.at.end()), o.at.end());
        } else if (arg == "--out") {
            if (!value(v)) return std::nullopt;
            const std::string ext = extension(v);
            std::string codec;
            // "-" has no extension and is tested by itself; it means a Y4M stream, not a PNG or an
            // encoded video.
            if (v == "-" || ext == "y4m") {
                if (!o.y4m_path.empty()) {
                    error = "--out " + v + " and --y4m " + o.y4m_path + ": one Y4M stream at a time";
                    return std::nullopt;
                }
                o.y4m_path = v;
                o.y4m_from_out = true;
            } else if (ext == "png") {
                o.out_pattern = v;
            } else if (video_container(ext, codec)) {
                o.video_path = v;
                // m4v is only another name for the mp4 container; mov, webm and mkv pass through
                // as they are.
                o.container = ext == "m4v" ? "mp4" : ext;
            } else {
                error = "--out: name a .mp4, .webm, .mkv, .y4m or .png file, not " + v;
                return std::nullopt;
            }
        } else if (arg == "--y4m") {
            if (!value(v)) return std::nullopt;
            if (!o.y4m_path.empty()) {
                error = "--out " + o.y4m_path + " and --y4m " + v + ": one Y4M stream at a time";
                return std::nullopt;
            }
            o.y4m_path = v;
        } else if (arg == "--settings") {
            if (!value(o.settings_path)) return std::nullopt;
            // An empty name could not be told apart from the option being absent, since
            // settings_path starts out empty.
            if (o.settings_path.empty()) {
                error = "--settings needs a file name";
                return std::nullopt;
            }
        } else if (arg == "--encoder-threads") {
            long threads = 0;
            if (!whole(threads, 0, 64, "a whole number from 0 to 64")) return std::nullopt;
            o.encoder_threads = static_cast<int>(threads);
            threads_given = true;
        } else if (arg == "--codec") {
            if (!value(v)) return std::nullopt;
            if (v != "h264" && v != "vp9" && v != "av1") {
                error = "--codec: h264, vp9 or av1, not " + v;
                return std::nullopt;
            }
            o.codec = v;
        } else if (arg == "--quality") {
            // Kept as text for now: the upper limit depends on the codec, which a later --codec or
            // the extension of a later --out may still decide.
            if (!value(quality_text)) return std::nullopt;
            quality_given = true;
        } else if (arg == "--jobs") {
            long jobs = 0;
            if (!whole(jobs, 1, 64, "a whole number from 1 to 64")) return std::nullopt;
            o.jobs = static_cast<int>(jobs);
        } else if (arg == "--trace") {
            if (!value(o.trace_path)) return std::nullopt;
        } else if (arg == "--desktop") {
            if (!value(v)) return std::nullopt;
            if (!parse_size(v, o.desktop_width, o.desktop_height)) {
                error = "--desktop: not WIDTHxHEIGHT with sides from 1 to 16384: " + v;
                return std::nullopt;
            }
        } else if (arg == "--size") {
            if (!value(v)) return std::nullopt;
            if (!parse_size(v, o.size_width, o.size_height)) {
                error = "--size: not WIDTHxHEIGHT with sides from 1 to 16384: " + v;
                return std::nullopt;
            }
        } else {
            error = "unknown argument: " + arg + " (see --help)";
            return std::nullopt;
        }
    }
    // Help and version skip the checks between options, so --help alone does not fail for having
    // nothing to write. A bad argument anywhere on the line has still been refused by the loop.
    if (o.help || o.version) return o;

    if (steps_given && o.seconds > 0) {
        error = "--steps and --seconds both give the length: choose one";
        return std::nullopt;
    }
    // Applied after the loop so that --size wins over --desktop in whichever order they come.
    if (o.size_width > 0) {
        o.desktop_width = o.size_width;
        o.desktop_height = o.size_height;
    }
    if (!o.video_path.empty()) {
        std::string container_codec;
        // The result needs no test: video_path is set only for an extension this function has
        // accepted. The default fills the codec only where --codec gave none, and the WebM rule is
        // then checked on the final choice.
        video_container(extension(o.video_path), container_codec);
        if (o.codec.empty()) o.codec = container_codec;
        if (extension(o.video_path) == "webm" && o.codec == "h264") {
            error = "--codec: a WebM file holds vp9 or av1, not h264";
            return std::nullopt;
        }
    } else if (!o.codec.empty() || quality_given || threads_given) {
        error = "--codec and --quality, like --encoder-threads, are for a .mp4, .webm or .mkv --out";
        return std::nullopt;
    }
    // The codec is settled by now, because --quality without a video file was refused just above.
    // The limit therefore belongs to the codec that will be used.
    if (quality_given) {
        long quality = 0;
        if (!parse_long(quality_text, quality, 0, max_quality(o.codec))) {
            error = "--quality: not a whole number from 0 to " +
                    std::to_string(max_quality(o.codec)) + " for " + o.codec + ": " + quality_text;
            return std::nullopt;
        }
        o.quality = static_cast<int>(quality);
    }

    const bool frames_asked = o.every > 0 || !o.at.empty();
    const bool video = !o.y4m_path.empty() || !o.video_path.empty();
    const bool sink = !o.out_pattern.empty() || video;
    if (frames_asked && !sink) {
        error = "--every and --at need --out or --y4m to write the frames to";
        return std::nullopt;
    }
    if (!sink && o.trace_path.empty()) {
        error = "nothing to write: give --out, --y4m or --trace (see --help)";
        return std::nullopt;
    }
    if (!o.out_pattern.empty() && !frames_asked) {
        error = "--out NAME.png needs --every or --at to choose the frames";
        return std::nullopt;
    }
    if (!o.out_pattern.empty()) {
        std::size_t pos = 0, len = 0;
        const bool placeholder = find_placeholder(o.out_pattern, pos, len, error);
        // find_placeholder returns false both for a name without a placeholder and for a malformed
        // one; only the error text separates them.
        if (!error.empty()) return std::nullopt;
        // Judges only what is known without the run's length. --every alone may still pick a
        // single frame, so that case waits for settle_options, which knows the last step.
        if (!placeholder && (o.at.size() > 1 || (o.every > 0 && !o.at.empty()))) {
            error = "--out: more than one frame needs %d in the name for the step";
            return std::nullopt;
        }
    }
    return o;
}

// The order matters: the steps come from the seconds first, then a video gets its default
// interval, and only then are the chosen frames compared with the end of the run.
bool settle_options(RenderOptions& o, bool frame_skip, std::string& error) {
    if (o.seconds > 0) {
        // Whole pictures: a picture is one or two steps.
        const int per = steps_per_picture(frame_skip);
        const double rate = o.fps == Fps::thirty ? 30.0 : o.fps == Fps::sixty ? 60.0 : 62.5 / per;
        // Rounds to whole pictures, then converts to steps. With frame skipping, 10 s at the
        // native rate is 10 * 31.25 = 312.5, rounded to 313 pictures or 626 steps; at 30 frames a
        // second it is 300 pictures or 600 steps. A very short length still gives one picture.
        const long pictures = std::max(1L, std::lround(o.seconds * rate));
        o.steps = pictures * per;
    }
    const bool video = !o.y4m_path.empty() || !o.video_path.empty();
    // Without a choice of frames, a video takes one frame per drawn picture: every second step
    // with frame skipping, where neighbouring steps share a picture, else every step.
    if (video && o.every == 0 && o.at.empty()) o.every = steps_per_picture(frame_skip);
    if (!o.at.empty() && o.at.back() > o.steps) {
        error = "--at: step " + std::to_string(o.at.back()) + " is beyond --steps " +
                std::to_string(o.steps);
        return false;
    }
    if (o.from > o.steps) {
        error = "--from: step " + std::to_string(o.from) + " is beyond the last step " +
                std::to_string(o.steps);
        return false;
    }
    const bool frames = !o.out_pattern.empty() || video;
    // Catches choices that miss the run: with --from 7, --steps 9 and --every 10 the first
    // candidate is 10, which lies past the end. A run that writes only a trace has no frames to
    // check.
    if (frames && first_written_step(o) > o.steps) {
        error = "no frame to write: none of the steps from " + std::to_string(o.from) + " to " +
                std::to_string(o.steps) + " is one that --every or --at chooses" +
                (o.every > 1 ? " (a frame every " + std::to_string(o.every) + " steps)" : "") +
                ": give more --steps or --seconds";
        return false;
    }
    if (!o.out_pattern.empty() && o.every > 0) {
        std::size_t pos = 0, len = 0;
        std::string ignored;
        // Rounds --from up to the next multiple of every; a second frame exists if one more
        // interval still fits. With --from 5 and --every 4 the first is 8, so --steps 12 gives two
        // frames and needs a placeholder, while --steps 11 gives one and does not. parse_options
        // has already refused malformed patterns, so the error text can be dropped here.
        const long first = (o.from + o.every - 1) / o.every * o.every;
        if (first + o.every <= o.steps && !find_placeholder(o.out_pattern, pos, len, ignored)) {
            error = "--out: more than one frame needs %d in the name for the step";
            return false;
        }
    }
    return true;
}

// With frame skipping the loop draws once for two steps; the length, the default interval and the
// frame rate all build on this number.
int steps_per_picture(bool frame_skip) { return frame_skip ? 2 : 1; }

void frame_rate(const RenderOptions& o, bool frame_skip, int& num, int& den) {
    // A frame every K steps: the art's own 62.5 steps a second make it
    // 125 / 2K; at --fps 30 or 60 each picture of the loop lasts 1/30 or 1/60 s.
    const long every = o.every > 0 ? o.every : steps_per_picture(frame_skip);
    // Natively, every 2 gives 125/4, which is 31.25 frames a second, and every 1 gives 125/2.
    // --every is limited to 1000000000, so 2 * every stays below 2^31 and fits the int results.
    long n = 125, d = 2 * every;
    if (o.fps == Fps::thirty || o.fps == Fps::sixty) {
        // The chosen rate counts pictures, so it is multiplied by the steps in each and divided by
        // the steps between frames. At 30 with frame skipping, every 2 gives 60/2 = 30, and every
        // 4 gives 60/4 = 15.
        n = (o.fps == Fps::thirty ? 30 : 60) * steps_per_picture(frame_skip);
        d = every;
    }
    const long g = std::gcd(n, d);
    num = static_cast<int>(n / g);
    den = static_cast<int>(d / g);
}

// Multiples of every are counted from step 0, not from --from: with --every 10 and --from 5 the
// frames are 10, 20 and so on. Pieces of a long video made with consecutive ranges thus choose the
// same steps as one long run. A step may match both rules and is still one frame.
bool frame_wanted(const RenderOptions& options, long step) {
    if (step < options.from || step > options.steps) return false;
    if (options.every > 0 && step % options.every == 0) return true;
    return std::binary_search(options.at.begin(), options.at.end(), step);
}

long first_written_step(const RenderOptions& options) {
    // Starting one past the end gives the "none" answer, and as the later steps only take
    // minimums, the result is at most steps + 1.
    long first = options.steps + 1;
    if (options.every > 0) {
        // Steps count from 1; without this floor a --from of 0 would round to step 0, which is no
        // step of the run.
        const long from = std::max(1L, options.from);
        first = std::min(first, (from + options.every - 1) / options.every * options.every);
    }
    // The first listed step not before --from. With --from 7, --every 5 and 8 in the list, the
    // candidates are 10 and 8, and 8 is returned if the run reaches it.
    const auto at = std::lower_bound(options.at.begin(), options.at.end(), options.from);
    if (at != options.at.end()) first = std::min(first, *at);
    return first;
}

bool picture_needed(const RenderOptions& options, long step, bool frame_skip) {
    // The step after may be wanted when this one is not: with --from 6 a picture drawn at step 5
    // is still needed if frame 6 is written. Past the last step frame_wanted says false, so
    // looking one ahead does no harm.
    return frame_wanted(options, step) || (frame_skip && frame_wanted(options, step + 1));
}

std::string frame_path(const std::string& pattern, long step) {
    std::size_t pos = 0, len = 0;
    std::string error;
    // A name without a placeholder serves a single frame and is used as it stands; settle_options
    // and parse_options have refused it for several.
    if (!find_placeholder(pattern, pos, len, error)) return pattern;
    std::size_t width = 0;
    // Skips the %0 in front and leaves out the d: for %05d the length is 4, so one character, 5,
    // is read. %d and %0d have no width digits and keep a width of 0.
    if (len > 3) width = static_cast<std::size_t>(std::stoi(pattern.substr(pos + 2, len - 3)));
    // Built as a string: a width of up to 99 must not be cut to a buffer's
    // size, or the frames' names would run together.
    std::string digits = std::to_string(step);
    // Pads but does not cut: step 42 under f_%05d.png becomes f_00042.png, and a step with more
    // digits than the width keeps them all, so two steps cannot share a name.
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return pattern.substr(0, pos) + digits + pattern.substr(pos + len);
}

}  // namespace cw::render_tool
