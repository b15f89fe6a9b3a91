// MP4 and WebM files through FFmpeg's libraries (H.264 in MP4, VP9 or AV1
// in WebM), from the same 4:2:0 pictures as the Y4M stream. Without the
// libraries at build time, open() says so and the tool writes Y4M and PNG.
#pragma once

#include <memory>
#include <string>

#include "tools/render/y4m_writer.h"

namespace cw::render_tool {

struct VideoSettings {
    std::string path;
    std::string codec;  // h264, vp9 or av1
    int quality = -1;   // the encoder's CRF; -1 its default here
    int width = 0, height = 0;
    int rate_num = 0, rate_den = 1;  // frames a second, as a fraction
};

// The CRF a codec gets when none is asked for, and the highest it takes.
int default_quality(const std::string& codec);
int max_quality(const std::string& codec);

class VideoEncoder {
public:
    virtual ~VideoEncoder() = default;
    // Null, with `error` set to one line, when the file or the encoder
    // cannot be had.
    static std::unique_ptr<VideoEncoder> open(const VideoSettings& settings, std::string& error);
    // True when this build knows FFmpeg's libraries and they can be loaded.
    static bool available();

    virtual bool write(const Yuv420Picture& picture) = 0;
    // Drains the encoder and closes the file; false when that failed.
    virtual bool finish() = 0;
    // The encoder's name, for the run's first line.
    virtual std::string name() const = 0;
};

}  // namespace cw::render_tool
