// A Y4M video stream (4:2:0, BT.601 studio range, which its header says) of
// 32-bit frames, for any video tool that reads it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/soft/frame_view.h"
#include "tools/render/output_file.h"
#include "tools/render/yuv420.h"

namespace cw::render_tool {

// The planes of one 4:2:0 picture, packed one after the other as Y4M has them.
struct Yuv420Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> bytes;

    void resize(int w, int h);
    Yuv420Planes planes();
};

class Y4mWriter {
public:
    // `file` stays owned by the caller. The frame rate is rate_num / rate_den.
    // The conversion is shared out over `pool` when there is one.
    Y4mWriter(OutputFile& file, int rate_num, int rate_den, BandPool* pool = nullptr);
    // Writes the header for frames of this size now; the first frame
    // written does it otherwise.
    bool begin(int width, int height) { return header(width, height); }
    // Writes one frame; the first fixes the stream's size, later frames of
    // another size are cropped or padded with black to it.
    bool write(const FrameView& frame);
    // Writes a picture already converted; the first fixes the stream's size.
    bool write(const Yuv420Picture& picture);

private:
    bool header(int width, int height);
    OutputFile& file_;
    int rate_num_, rate_den_;
    BandPool* pool_;
    int width_ = 0, height_ = 0;
    Yuv420Picture picture_;
};

}  // namespace cw::render_tool
