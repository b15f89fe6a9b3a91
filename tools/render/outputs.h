// Everything a run of chromaweave-render writes: PNG pictures, a Y4M stream,
// a video file and the trace. All of it is checked and opened before the
// first step, written with every write checked, and given its name only when
// the run ended well (output_file.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/soft/band_pool.h"
#include "platform/soft/frame_view.h"
#include "shell/program.h"
#include "tools/render/output_file.h"
#include "tools/render/render_options.h"
#include "tools/render/video_encoder.h"
#include "tools/render/y4m_writer.h"

namespace cw::render_tool {

// The outputs against each other and against the settings file the run
// reads (`settings`, "" when none): distinct files by what they resolve to,
// at most one on standard output, no PNG name that another output takes,
// the folders there. False with `error` set to one line.
bool check_outputs(const RenderOptions& options, const std::string& settings, std::string& error);

// The frames' size once the settings are read, before the display opens:
// the full-screen mode or the window's client area.
void frame_size(const Program& p, int& width, int& height);

class Outputs {
public:
    // Opens every output for frames of `width` x `height` (the video's
    // encoder included). Null with `error` set when one cannot be had;
    // nothing is then left behind.
    static std::unique_ptr<Outputs> open(const RenderOptions& options, int width, int height,
                                         int rate_num, int rate_den, BandPool* pool,
                                         std::string& error);
    ~Outputs();  // what was not finished is discarded

    bool wants_yuv() const { return y4m_ || encoder_; }
    bool wants_rgb() const { return !options_.out_pattern.empty(); }
    bool to_standard_output() const;

    // The step's frame: its pixels (for PNG) and, when already converted,
    // its 4:2:0 picture. False, with the line said on standard error, when
    // it could not be written.
    bool write(long step, const FrameView& frame, const Yuv420Picture* converted);
    // The step's trace line; false as above.
    bool trace(long step, Program& p);
    // Completes every output and gives each its name. False as above.
    bool finish();

private:
    Outputs(const RenderOptions& options, BandPool* pool);
    bool failed(const std::string& line);

    const RenderOptions& options_;
    BandPool* pool_;
    std::unique_ptr<OutputFile> y4m_file_, video_file_, trace_file_;
    // The PNG pictures written, named only when the run ends well.
    std::vector<std::unique_ptr<OutputFile>> frames_;
    std::unique_ptr<Y4mWriter> y4m_;
    std::unique_ptr<VideoEncoder> encoder_;
    Yuv420Picture scratch_;
    std::vector<std::uint8_t> png_;
};

}  // namespace cw::render_tool
