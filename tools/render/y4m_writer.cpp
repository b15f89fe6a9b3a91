#include "tools/render/y4m_writer.h"

namespace cw::render_tool {

void Yuv420Picture::resize(int w, int h) {
    width = w;
    height = h;
    const std::size_t luma = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    const std::size_t chroma =
        static_cast<std::size_t>((w + 1) / 2) * static_cast<std::size_t>((h + 1) / 2);
    bytes.resize(luma + 2 * chroma);
}

Yuv420Planes Yuv420Picture::planes() {
    const std::ptrdiff_t luma = static_cast<std::ptrdiff_t>(width) * height;
    const std::ptrdiff_t chroma = static_cast<std::ptrdiff_t>((width + 1) / 2) * ((height + 1) / 2);
    std::uint8_t* y = bytes.data();
    return Yuv420Planes{y, y + luma, y + luma + chroma, width, (width + 1) / 2};
}

Y4mWriter::Y4mWriter(std::FILE* file, int rate_num, int rate_den, BandPool* pool)
    : file_(file), rate_num_(rate_num), rate_den_(rate_den), pool_(pool) {}

bool Y4mWriter::header(int width, int height) {
    if (width_ != 0) return true;
    width_ = width;
    height_ = height;
    return std::fprintf(file_, "YUV4MPEG2 W%d H%d F%d:%d Ip A1:1 C420jpeg\n", width_, height_,
                        rate_num_, rate_den_) >= 0;
}

bool Y4mWriter::write(const FrameView& frame) {
    if (!header(frame.width, frame.height)) return false;
    picture_.resize(width_, height_);
    convert_frame(frame, width_, height_, picture_.planes(), pool_);
    return write(picture_);
}

bool Y4mWriter::write(const Yuv420Picture& picture) {
    if (!header(picture.width, picture.height)) return false;
    if (picture.width != width_ || picture.height != height_) return false;
    if (std::fputs("FRAME\n", file_) < 0) return false;
    return std::fwrite(picture.bytes.data(), 1, picture.bytes.size(), file_) ==
           picture.bytes.size();
}

}  // namespace cw::render_tool
