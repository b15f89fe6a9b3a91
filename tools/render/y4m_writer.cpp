/*
 * Packs 4:2:0 pictures into one buffer and writes them as a Y4M stream. Both write overloads pass
 * through header(), which acts once; 32-bit frames are converted into a reused picture and then
 * follow the path of ready-made ones.
 */
#include "tools/render/y4m_writer.h"

#include <cstdio>

namespace cw::render_tool {

void Yuv420Picture::resize(int w, int h) {
    width = w;
    height = h;
    const std::size_t luma = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    // Chroma sides round up so an odd edge keeps its samples: 5x3 takes 15 luma bytes and two 3x2
    // planes, 27 in all.
    const std::size_t chroma =
        static_cast<std::size_t>((w + 1) / 2) * static_cast<std::size_t>((h + 1) / 2);
    bytes.resize(luma + 2 * chroma);
}

// The pointers lead into bytes, so call resize() first and fetch them again after any later one.
Yuv420Planes Yuv420Picture::planes() {
    const std::ptrdiff_t luma = static_cast<std::ptrdiff_t>(width) * height;
    const std::ptrdiff_t chroma = static_cast<std::ptrdiff_t>((width + 1) / 2) * ((height + 1) / 2);
    std::uint8_t* y = bytes.data();
    return Yuv420Planes{y, y + luma, y + luma + chroma, width, (width + 1) / 2};
}

Y4mWriter::Y4mWriter(OutputFile& file, int rate_num, int rate_den, BandPool* pool)
    : file_(file), rate_num_(rate_num), rate_den_(rate_den), pool_(pool) {}

bool Y4mWriter::header(int width, int height) {
    if (width_ != 0) return true;
    width_ = width;
    height_ = height;
    // C420jpeg: chroma centred in its block; XCOLORRANGE: studio range,
    // which ffmpeg(1) reads and passes on to what it encodes.
    char line[128];
    const int size = std::snprintf(line, sizeof line,
                                   "YUV4MPEG2 W%d H%d F%d:%d Ip A1:1 C420jpeg XCOLORRANGE=LIMITED\n",
                                   width_, height_, rate_num_, rate_den_);
    return size > 0 && file_.write(line, static_cast<std::size_t>(size));
}

bool Y4mWriter::write(const FrameView& frame) {
    if (!header(frame.width, frame.height)) return false;
    picture_.resize(width_, height_);
    convert_frame(frame, width_, height_, picture_.planes(), pool_);
    return write(picture_);
}

bool Y4mWriter::write(const Yuv420Picture& picture) {
    if (!header(picture.width, picture.height)) return false;
    // header() accepts any size once width_ is set, and FRAME carries no length here, so another
    // size would misalign all that follows.
    if (picture.width != width_ || picture.height != height_) return false;
    return file_.write("FRAME\n", 6) && file_.write(picture.bytes.data(), picture.bytes.size());
}

}  // namespace cw::render_tool
