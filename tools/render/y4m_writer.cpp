#include "tools/render/y4m_writer.h"

namespace cw::render_tool {

namespace {

inline std::uint32_t pixel(const FrameView& f, int x, int y) {
    if (x >= f.width || y >= f.height) return 0;
    return f.at(x, y);
}
inline int red(std::uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }
inline int green(std::uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
inline int blue(std::uint32_t c) { return static_cast<int>(c & 0xFF); }

}  // namespace

Y4mWriter::Y4mWriter(std::FILE* file, int rate_num, int rate_den)
    : file_(file), rate_num_(rate_num), rate_den_(rate_den) {}

bool Y4mWriter::write(const FrameView& frame) {
    if (width_ == 0) {
        width_ = frame.width;
        height_ = frame.height;
        if (std::fprintf(file_, "YUV4MPEG2 W%d H%d F%d:%d Ip A1:1 C420jpeg\n", width_, height_,
                         rate_num_, rate_den_) < 0)
            return false;
    }
    const int cw = (width_ + 1) / 2, ch = (height_ + 1) / 2;
    const std::size_t luma = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    const std::size_t chroma = static_cast<std::size_t>(cw) * static_cast<std::size_t>(ch);
    planes_.resize(luma + 2 * chroma);
    std::uint8_t* y_plane = planes_.data();
    std::uint8_t* u_plane = y_plane + luma;
    std::uint8_t* v_plane = u_plane + chroma;

    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            const std::uint32_t c = pixel(frame, x, y);
            y_plane[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                    static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(
                ((66 * red(c) + 129 * green(c) + 25 * blue(c) + 128) >> 8) + 16);
        }
    }
    // Chroma from the average colour of each 2x2 block (edges repeat).
    for (int cy = 0; cy < ch; ++cy) {
        for (int cx = 0; cx < cw; ++cx) {
            int r = 0, g = 0, b = 0;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const int x = cx * 2 + dx < width_ ? cx * 2 + dx : width_ - 1;
                    const int y = cy * 2 + dy < height_ ? cy * 2 + dy : height_ - 1;
                    const std::uint32_t c = pixel(frame, x, y);
                    r += red(c);
                    g += green(c);
                    b += blue(c);
                }
            }
            r = (r + 2) / 4;
            g = (g + 2) / 4;
            b = (b + 2) / 4;
            const std::size_t i = static_cast<std::size_t>(cy) * static_cast<std::size_t>(cw) +
                                  static_cast<std::size_t>(cx);
            u_plane[i] = static_cast<std::uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
            v_plane[i] = static_cast<std::uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
        }
    }
    if (std::fputs("FRAME\n", file_) < 0) return false;
    return std::fwrite(planes_.data(), 1, planes_.size(), file_) == planes_.size();
}

}  // namespace cw::render_tool
