// PNG files of frames: written for chromaweave-render, frame tests and their
// diff images; read back for golden images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/soft/frame_view.h"

namespace cw {

// Writes the frame as an 8-bit RGB PNG; false when the file cannot be written.
bool write_png_rgb(const std::string& path, const FrameView& frame);
// The same PNG in memory, for a writer that checks its own writes; false
// when the frame is empty or memory ran out.
bool encode_png_rgb(const FrameView& frame, std::vector<std::uint8_t>& out);

// A frame read from a PNG file (any colour type), 0x00RRGGBB per pixel.
struct PngImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    FrameView view() const { return FrameView{pixels.data(), width, height, width}; }
};

// False when the file is missing or not a readable PNG.
bool read_png_rgb(const std::string& path, PngImage& out);

// The largest difference of the red, green and blue channels of two pixels:
// the one rule every frame comparison uses.
int channel_difference(std::uint32_t a, std::uint32_t b);

// How two frames of the same size agree: pixels equal, and pixels whose
// channels all lie within `tolerance`.
struct FrameAgreement {
    long total = 0;
    long exact = 0;
    long within = 0;
};
FrameAgreement frame_agreement(const FrameView& expected, const FrameView& actual, int tolerance);

// Compares two frames; on any difference writes `path` as one readable
// picture: expected, actual, and the differing pixels (white where the sizes
// differ, else red scaled up from the largest channel difference) side by
// side. Returns the number of differing pixels (size mismatches count every
// pixel of the larger frame).
long compare_frames(const FrameView& expected, const FrameView& actual, const std::string& path);

}  // namespace cw
