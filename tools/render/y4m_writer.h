// A Y4M video stream (4:2:0, BT.601 studio range) of 32-bit frames, for any
// video tool that reads it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/soft/frame_view.h"

namespace cw::render_tool {

class Y4mWriter {
public:
    // `file` stays owned by the caller. The frame rate is rate_num / rate_den.
    Y4mWriter(std::FILE* file, int rate_num, int rate_den);
    // Writes one frame; the first fixes the stream's size, later frames of
    // another size are cropped or padded with black to it.
    bool write(const FrameView& frame);

private:
    std::FILE* file_;
    int rate_num_, rate_den_;
    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> planes_;
};

}  // namespace cw::render_tool
