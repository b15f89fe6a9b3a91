// MP4 and WebM files through FFmpeg's libraries (H.264 in MP4, VP9 or AV1
// in WebM), from the same 4:2:0 pictures as the Y4M stream. Without the
// libraries at build time, open() says so and the tool writes Y4M and PNG.
#pragma once

#include <memory>
#include <string>

#include "tools/render/y4m_writer.h"

namespace cw::render_tool {

struct VideoSettings {
    // The file the encoder writes, absolute: opened as a local file whatever
    // it looks like, never as a network address.
    std::string path;
    std::string name;       // the name the user gave, for messages
    std::string container;  // mp4, mov, webm or mkv
    std::string codec;      // h264, vp9 or av1
    int quality = -1;       // the encoder's CRF; -1 its default here
    int threads = 0;        // the encoder's threads; 0 its own choice from the cores
    int width = 0, height = 0;
    int rate_num = 0, rate_den = 1;  // frames a second, as a fraction
};

// The CRF a codec gets when none is asked for, and the highest it takes.
int default_quality(const std::string& codec);
int max_quality(const std::string& codec);

// Why a codec cannot take frames of this size ("" when it can): H.264 in
// 4:2:0 needs even sides; AV1 and VP9 take any size.
std::string size_problem(const std::string& codec, int width, int height);
// The AV1 encoder for this size: SVT-AV1 (many times faster) where it takes
// the size, else libaom, which takes any.
const char* av1_encoder(int width, int height);

class VideoEncoder {
public:
    virtual ~VideoEncoder() = default;
    // Null, with `error` set to one line, when the file or the encoder
    // cannot be had.
    static std::unique_ptr<VideoEncoder> open(const VideoSettings& settings, std::string& error);
    // True when this build knows FFmpeg's libraries and they can be loaded.
    static bool available();

    // False when the picture could not be encoded or written; error() says why.
    virtual bool write(const Yuv420Picture& picture) = 0;
    // Drains the encoder and closes the file; false when that failed.
    virtual bool finish() = 0;
    // The reason of the first failure, as one phrase.
    virtual std::string error() const = 0;
    // The encoder's name, for the run's first line.
    virtual std::string name() const = 0;
};

}  // namespace cw::render_tool
