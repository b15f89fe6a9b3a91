// The command line of chromaweave-render.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cw::render_tool {

enum class Fps { native, thirty, sixty };

struct RenderOptions {
    std::uint64_t seed = 0;
    bool seed_given = false;  // else a random seed, printed
    long steps = 1;           // the last step run
    double seconds = 0;       // > 0: the length in seconds, settled into steps
    long from = 1;            // the first step whose frame may be written
    long every = 0;           // > 0: write every K-th step's frame
    std::vector<long> at;     // steps whose frames are written, ascending
    std::string out_pattern;  // PNG name, with %d (or %0Nd) for the step
    std::string y4m_path;     // "-" for standard output
    bool y4m_from_out = false;  // named by --out, not --y4m
    std::string video_path;   // MP4 or WebM through FFmpeg's libraries
    std::string container;    // mp4, mov, webm or mkv, from the video's extension
    std::string codec;        // h264, vp9 or av1; from the video's extension when empty
    int quality = -1;         // the video encoder's CRF; -1 the codec's default
    int encoder_threads = 0;  // the video encoder's threads; 0 its own choice
    std::string trace_path;
    std::string settings_path;  // --settings: this file instead of ./settings.ini
    int desktop_width = 1920;
    int desktop_height = 1080;
    int size_width = 0, size_height = 0;  // --size: the full screen at this size
    Fps fps = Fps::native;
    int jobs = 0;  // frames drawn at once; 0 chooses from the cores
    bool quiet = false;
    bool help = false;
    bool version = false;
};

// Parses argv; on a bad argument returns nothing and sets `error` to one line.
std::optional<RenderOptions> parse_options(const std::vector<std::string>& args,
                                           std::string& error);

// Once the settings are read: steps from --seconds, every rendered frame of
// a video when no frames were chosen. `frame_skip` is the loop's own (the
// settings' FrameSkip, or what --fps made it). False, with `error` set, when
// the frames chosen are beyond the run.
bool settle_options(RenderOptions& options, bool frame_skip, std::string& error);

// Steps of the loop per rendered picture, and the video's frame rate as a
// fraction, for the frames settle_options chose.
int steps_per_picture(bool frame_skip);
void frame_rate(const RenderOptions& options, bool frame_skip, int& num, int& den);

// True when the step's frame is asked for.
bool frame_wanted(const RenderOptions& options, long step);
// The first step from --from on whose frame is asked for; past --steps when none.
long first_written_step(const RenderOptions& options);
// True when a rendering step's picture is written: its own step's frame, or
// with frame skipping the next step's, which shows the same picture.
bool picture_needed(const RenderOptions& options, long step, bool frame_skip);

// The PNG name for a step: the pattern with its one %d or %0Nd replaced.
std::string frame_path(const std::string& pattern, long step);

extern const char* const kUsage;

}  // namespace cw::render_tool
