// Frames drawn in parallel. The art is stepped on one thread, as the program
// steps it; each picture that is to be written is taken as a snapshot of what
// the step left for the renderer (the slots' draw parameters, the overlay
// quads, the background), and drawn by one of several workers, each a
// program of its own with its own display, device and textures, through the
// same render_frame. A picture depends on nothing but that snapshot and the
// images, so any worker draws it exactly as the stepping program would have.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "shell/program.h"
#include "tools/render/y4m_writer.h"

namespace cw::render_tool {

struct FrameSnapshot {
    std::vector<ImageSlot> slots;
    std::vector<QuadItem> quads;
    std::uint32_t background_colour = 0;
};

// What `p`'s last step left for its picture.
FrameSnapshot take_snapshot(const Program& p);

// A drawn picture, in the forms the outputs asked for.
struct DrawnFrame {
    Yuv420Picture yuv;               // when a Y4M or video output wants it
    std::vector<std::uint32_t> rgb;  // when PNG files want it; width * height
    int width = 0, height = 0;
    FrameView view() const { return FrameView{rgb.data(), width, height, width}; }
};

class FramePool {
public:
    // The workers open a display of the given kind and size on a platform
    // made with `options`, and take the display state from `main`.
    FramePool(const Program& main, const HeadlessOptions& options,
              HeadlessPlatform::DisplayKind kind, int width, int height, int workers, bool yuv,
              bool rgb);
    ~FramePool();
    FramePool(const FramePool&) = delete;
    FramePool& operator=(const FramePool&) = delete;

    // Queues a picture; answers its number (0, 1, 2, ...).
    long submit(FrameSnapshot snapshot);
    // Pictures queued or being drawn, not yet taken.
    long in_flight();
    bool ready(long number);
    // Waits for the picture; it stays until release_before() passes it.
    // Null when a worker failed: failure() says why.
    const DrawnFrame* wait(long number);
    std::string failure();
    void release_before(long number);

private:
    struct Job {
        long number;
        FrameSnapshot snapshot;
    };
    struct Worker;
    void work(Worker& worker);
    void draw(Worker& worker, const FrameSnapshot& snapshot, std::unique_ptr<DrawnFrame>& drawn);
    void stop_workers();

    bool yuv_, rgb_;
    HeadlessPlatform::DisplayKind kind_;
    int width_, height_;
    std::mutex mutex_;
    std::condition_variable work_ready_, frame_done_;
    std::deque<Job> queue_;
    std::map<long, std::unique_ptr<DrawnFrame>> done_;
    // Pictures already written, kept for the next ones: a new 4K picture
    // would cost thousands of page faults, which the threads take in turn.
    std::vector<std::unique_ptr<DrawnFrame>> spare_;
    long next_number_ = 0;
    long released_ = 0;
    bool stop_ = false;
    bool failed_ = false;
    std::string failure_;
    std::vector<std::unique_ptr<Worker>> workers_;
};

}  // namespace cw::render_tool
