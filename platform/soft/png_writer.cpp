/*
 * Converts frames to and from PNG through libpng's simplified API, and compares frames pixel by
 * pixel. Both writers check the frame, pack it to three bytes per pixel and pass that buffer with
 * a freshly built image header. Reading goes the other way, to words with a clear top byte. The
 * comparisons share one channel metric, and the one that draws a picture sends it through the same
 * file writer.
 */
#include "platform/soft/png_writer.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace cw {

namespace {

// Emits red, green, blue in that byte order, rows from the top with no padding, and drops the top
// byte. The callers must have rejected sizes of zero or less, since a negative one would turn into
// a huge size_t here.
std::vector<std::uint8_t> packed_rgb(const FrameView& frame) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(frame.width) *
                                  static_cast<std::size_t>(frame.height) * 3);
    std::uint8_t* out = rgb.data();
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            std::uint32_t p = frame.at(x, y);
            *out++ = static_cast<std::uint8_t>(p >> 16);
            *out++ = static_cast<std::uint8_t>(p >> 8);
            *out++ = static_cast<std::uint8_t>(p);
        }
    }
    return rgb;
}

png_image rgb_image(const FrameView& frame) {
    png_image image;
    // libpng requires the structure to be zeroed, with the version set, before its first use.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(frame.width);
    image.height = static_cast<png_uint_32>(frame.height);
    image.format = PNG_FORMAT_RGB;
    return image;
}

}  // namespace

bool write_png_rgb(const std::string& path, const FrameView& frame) {
    if (frame.pixels == nullptr || frame.width <= 0 || frame.height <= 0) return false;
    const std::vector<std::uint8_t> rgb = packed_rgb(frame);
    png_image image = rgb_image(frame);
    // The zeros mean no conversion to 8 bits and a row stride worked out from the width, which
    // fits the unpadded buffer; there is no colour map for RGB.
    int ok = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr);
    png_image_free(&image);
    return ok != 0;
}

bool encode_png_rgb(const FrameView& frame, std::vector<std::uint8_t>& out) {
    if (frame.pixels == nullptr || frame.width <= 0 || frame.height <= 0) return false;
    const std::vector<std::uint8_t> rgb = packed_rgb(frame);
    png_image image = rgb_image(frame);
    // The first call measures, the second writes.
    png_alloc_size_t size = 0;
    // With a null buffer libpng only stores the needed byte count in size.
    if (png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return false;
    }
    out.resize(size);
    const int ok = png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr);
    png_image_free(&image);
    // The second call sets size to the bytes it wrote, so the vector is cut to exactly the PNG.
    out.resize(size);
    return ok != 0;
}

bool read_png_rgb(const std::string& path, PngImage& out) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
    image.format = PNG_FORMAT_BGRA;  // little-endian 0xAARRGGBB words
    // The dimensions are known once the header has been read; four bytes of BGRA fill one word per
    // pixel.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(image.width) * image.height);
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return false;
    }
    // Alpha is discarded, not blended: 0x80FF0000 becomes plain red, 0x00FF0000. The output is
    // assigned only after this, so a failed read leaves it as it was.
    for (std::uint32_t& p : pixels) p &= 0x00FFFFFFu;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.pixels = std::move(pixels);
    return true;
}

// The top byte is ignored. For 0x102030 and 0x112A30 the channels differ by 1, 10 and 0, so the
// result is 10.
int channel_difference(std::uint32_t a, std::uint32_t b) {
    int d = 0;
    for (int c = 0; c < 24; c += 8)
        d = std::max(
            d, std::abs(static_cast<int>((a >> c) & 0xFF) - static_cast<int>((b >> c) & 0xFF)));
    return d;
}

FrameAgreement frame_agreement(const FrameView& expected, const FrameView& actual, int tolerance) {
    FrameAgreement out;
    // Frames of different sizes give all zeros, total included, so a caller must not take exact ==
    // total alone as agreement.
    if (expected.width != actual.width || expected.height != actual.height) return out;
    out.total = static_cast<long>(expected.width) * expected.height;
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x) {
            const int d = channel_difference(expected.at(x, y), actual.at(x, y));
            if (d == 0) ++out.exact;
            if (d <= tolerance) ++out.within;
        }
    return out;
}

long compare_frames(const FrameView& expected, const FrameView& actual, const std::string& path) {
    const bool same_size = expected.width == actual.width && expected.height == actual.height;
    // Each side's maximum is taken separately: 4x2 against 2x4 is compared over 4x4, and all 16
    // pixels count as differing.
    const int w = std::max(expected.width, actual.width);
    const int h = std::max(expected.height, actual.height);
    std::vector<std::uint32_t> diff(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    long differing = 0;
    int largest = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool in_e = x < expected.width && y < expected.height;
            bool in_a = x < actual.width && y < actual.height;
            int d = 0;
            if (!same_size || !in_e || !in_a) {
                d = 255;
            } else {
                d = channel_difference(expected.at(x, y), actual.at(x, y));
            }
            if (d == 0) continue;
            ++differing;
            largest = std::max(largest, d);
            diff[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                 static_cast<std::size_t>(x)] = static_cast<std::uint32_t>(d);
        }
    // Equal frames return before anything is written, so a file already at the path stays.
    if (differing == 0) return 0;

    // Expected | actual | difference, with a grey gutter between them; small
    // frames are blown up (whole pixels) so the sheet is readable.
    const int zoom = std::clamp(256 / std::max(w, h), 1, 16);
    const int gutter = 4 * zoom;
    // For a 64x48 frame zoom is 4 and the gutter 16, so the sheet is 3 * 64 * 4 + 32 = 800 by 192.
    const int sheet_w = (3 * w) * zoom + 2 * gutter, sheet_h = h * zoom;
    std::vector<std::uint32_t> sheet(
        static_cast<std::size_t>(sheet_w) * static_cast<std::size_t>(sheet_h), 0x00808080u);
    // Paints one source pixel as a zoom by zoom square. Panels 0, 1 and 2 run left to right; in
    // the 64x48 case panel 1 starts at column 272.
    auto put = [&](int panel, int x, int y, std::uint32_t p) {
        const int x0 = panel * (w * zoom + gutter) + x * zoom, y0 = y * zoom;
        for (int dy = 0; dy < zoom; ++dy)
            for (int dx = 0; dx < zoom; ++dx)
                sheet[static_cast<std::size_t>(y0 + dy) * static_cast<std::size_t>(sheet_w) +
                      static_cast<std::size_t>(x0 + dx)] = p;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Where one frame is smaller, the uncovered part of its panel keeps the grey of the
            // gutter.
            if (x < expected.width && y < expected.height) put(0, x, y, expected.at(x, y));
            if (x < actual.width && y < actual.height) put(1, x, y, actual.at(x, y));
            int d =
                static_cast<int>(diff[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                      static_cast<std::size_t>(x)]);
            std::uint32_t shown = 0;
            if (!same_size) {
                shown = d ? 0x00FFFFFFu : 0;
            } else if (d) {
                // Even a difference of one shows as a clear red.
                int level = 64 + (191 * d) / std::max(largest, 1);
                // Levels run up to 255 at the largest difference: if that is 10, a difference of 1
                // gives 64 + 191 / 10 = 83.
                shown = static_cast<std::uint32_t>(level) << 16;
            }
            put(2, x, y, shown);
        }
    // The count is returned whether or not the picture could be written.
    write_png_rgb(path, FrameView{sheet.data(), sheet_w, sheet_h, sheet_w});
    return differing;
}

}  // namespace cw
