// 32-bit RGB frames to Y'CbCr 4:2:0, BT.601 studio range (Y' 16-235, Cb and
// Cr 16-240), chroma from the average of each 2x2 block (centred siting):
// the planes of the Y4M stream and of the video encoders.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/soft/band_pool.h"
#include "platform/soft/frame_view.h"

namespace cw::render_tool {

struct Yuv420Planes {
    std::uint8_t* y;
    std::uint8_t* u;
    std::uint8_t* v;
    std::ptrdiff_t y_stride, chroma_stride;  // bytes from a row to the next
};

// Converts the block rows [first, end) (a block row is two pixel rows) of a
// width x height picture. A frame of another size is cropped or padded with
// black to it; odd sizes repeat the last column and row into the chroma.
void convert_block_rows(const FrameView& frame, int width, int height, const Yuv420Planes& out,
                        int first, int end);
// The same, one pixel at a time in plain C++: the definition the fast path
// is held to, byte for byte.
void convert_block_rows_reference(const FrameView& frame, int width, int height,
                                  const Yuv420Planes& out, int first, int end);

// A whole frame's conversion, its block rows shared out over `pool`'s
// threads when there is a pool.
void convert_frame(const FrameView& frame, int width, int height, const Yuv420Planes& out,
                   BandPool* pool);

}  // namespace cw::render_tool
