/*
 * Draws snapshots of a stepping program on several threads and hands the pictures back by number.
 * submit() queues a job; a worker takes it in work(), applies the snapshot to its own program and
 * renders it in draw(); the result stays in done_ until release_before() moves it to spare_ for
 * reuse. One mutex guards the queue, both picture stores, the counters and the stop and failure
 * flags, while the drawing runs outside it. A caller submits first, then waits for a number, then
 * releases the numbers below the one it still needs.
 */
#include "tools/render/frame_pool.h"

#include <algorithm>
#include <new>
#include <utility>

#include "art/catalogue.h"
#include "platform/soft/software_device.h"
#include "render/renderer.h"
#include "shell/shell.h"

namespace cw::render_tool {

FrameSnapshot take_snapshot(const Program& p) {
    FrameSnapshot s;
    s.slots = p.catalogue.image_table;
    p.render.quad_list.for_each([&s](const QuadItem& q) { s.quads.push_back(q); });
    s.background_colour = p.render.background_colour;
    return s;
}

struct FramePool::Worker {
    Worker(const Program& main, const HeadlessOptions& options)
        : platform(options), program(&platform) {
        // Everything render_frame reads of the display and the shell.
        platform.start_services();
        create_collections(program);
        setup_image_catalogue(program);
        program.display = main.display;
        program.shell.windowed = main.shell.windowed;
    }

    bool open(HeadlessPlatform::DisplayKind kind, int width, int height) {
        bool opened = false;
        if (kind == HeadlessPlatform::DisplayKind::windowed) {
            platform.window_open(width, height, "");
            opened = platform.display_open_windowed(width, height);
        } else {
            opened = platform.display_open_fullscreen(width, height, 32, "", 0, 0);
        }
        if (opened) setup_device(program);
        // The pool already has a thread per frame; band threads inside each
        // frame would only fight them for the same cores.
        if (SoftwareDevice* device = platform.device()) device->set_threads(1);
        return opened;
    }

    // The stepping program's slots, with this worker's own textures: one
    // that is no longer wanted goes, one newly wanted is made by render_frame.
    void apply(const FrameSnapshot& s) {
        const int slots = std::min(table_size(program), static_cast<int>(s.slots.size()));
        for (int i = 0; i < slots; ++i) {
            ImageSlot& mine = program.catalogue.image_table[static_cast<std::size_t>(i)];
            const ImageSlot& theirs = s.slots[static_cast<std::size_t>(i)];
            // This must come before the slot is overwritten below, while it still describes this
            // worker's own texture.
            if (theirs.wanted == 0 && mine.loaded != 0) release_image_texture(program, i);
            const std::int32_t loaded = mine.loaded;
            const TextureHandle texture = mine.texture;
            mine = theirs;
            mine.loaded = loaded;
            mine.texture = texture;
        }
        // Quads left from this worker's previous picture would otherwise be drawn again.
        program.render.quad_list.clear();
        for (const QuadItem& q : s.quads)
            queue_quad(program, q.src_x, q.src_y, q.src_w, q.src_h, q.dst_x, q.dst_y, q.dst_w,
                       q.dst_h, q.colour);
        program.render.background_colour = s.background_colour;
    }

    // Declared before program, which is built with its address: members are destroyed in reverse,
    // so the platform outlives the program.
    HeadlessPlatform platform;
    Program program;
    std::thread thread;
};

FramePool::FramePool(const Program& main, const HeadlessOptions& options,
                     HeadlessPlatform::DisplayKind kind, int width, int height, int workers,
                     bool yuv, bool rgb)
    : yuv_(yuv), rgb_(rgb), kind_(kind), width_(width), height_(height) {
    HeadlessOptions mine = options;
    mine.echo_message_boxes = false;
    try {
        for (int i = 0; i < workers; ++i) {
            workers_.push_back(std::make_unique<Worker>(main, mine));
            // The thread keeps this reference; it stays good when workers_ grows, because the
            // vector moves only the unique_ptrs.
            Worker& w = *workers_.back();
            // Each worker opens its display and decodes its atlas on its own thread.
            w.thread = std::thread([this, &w] {
                // The size is one the main display took: only memory is short.
                const char* why = "out of memory";
                try {
                    if (w.open(kind_, width_, height_)) {
                        work(w);
                        return;
                    }
                } catch (const std::bad_alloc&) {
                }
                // Reached when the display did not open or memory ran out. The first reason is
                // kept, and the notice wakes a wait() that would otherwise never end.
                std::lock_guard<std::mutex> lock(mutex_);
                if (!failed_) failure_ = why;
                failed_ = true;
                frame_done_.notify_all();
            });
        }
    } catch (...) {
        // The workers already started end before the failure goes on.
        stop_workers();
        // A constructor that throws gets no destructor call, and destroying a thread that is still
        // joinable would terminate the process, hence the join above.
        throw;
    }
}

// Jobs still queued are dropped, but a picture being drawn is finished before its thread joins.
// The flag is set under the mutex so that no worker can miss the notice between testing it and
// going to sleep.
void FramePool::stop_workers() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    work_ready_.notify_all();
    for (auto& w : workers_)
        if (w->thread.joinable()) w->thread.join();
}

FramePool::~FramePool() { stop_workers(); }

std::string FramePool::failure() {
    std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
}

long FramePool::submit(FrameSnapshot snapshot) {
    std::lock_guard<std::mutex> lock(mutex_);
    const long number = next_number_++;
    queue_.push_back(Job{number, std::move(snapshot)});
    work_ready_.notify_one();
    return number;
}

// Counts finished pictures too, until they are released: after ten submits and release_before(4),
// numbers 4 to 9 remain, so the answer is 6.
long FramePool::in_flight() {
    std::lock_guard<std::mutex> lock(mutex_);
    return next_number_ - released_;
}

bool FramePool::ready(long number) {
    std::lock_guard<std::mutex> lock(mutex_);
    return done_.count(number) != 0;
}

// The number must be submitted and not yet released. A picture already finished is still returned
// after a failure. The pointer outlives the lock because other workers' insertions do not move the
// DrawnFrame.
const DrawnFrame* FramePool::wait(long number) {
    std::unique_lock<std::mutex> lock(mutex_);
    frame_done_.wait(lock, [&] { return failed_ || done_.count(number) != 0; });
    const auto it = done_.find(number);
    return it != done_.end() ? it->second.get() : nullptr;
}

// The picture with this number itself stays, so it can be written again for a later step: with 3,
// 4 and 5 done, release_before(4) recycles only 3.
void FramePool::release_before(long number) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto end = done_.lower_bound(number);
    for (auto it = done_.begin(); it != end; ++it) spare_.push_back(std::move(it->second));
    done_.erase(done_.begin(), end);
    released_ = std::max(released_, number);
}

void FramePool::draw(Worker& w, const FrameSnapshot& snapshot,
                     std::unique_ptr<DrawnFrame>& drawn) {
    if (!drawn) drawn = std::make_unique<DrawnFrame>();
    w.apply(snapshot);
    render_frame(w.program);
    const FrameView frame = w.platform.back_buffer();
    drawn->width = width_;
    drawn->height = height_;
    if (yuv_) {
        drawn->yuv.resize(width_, height_);
        convert_frame(frame, width_, height_, drawn->yuv.planes(), nullptr);
    }
    if (rgb_) {
        drawn->rgb.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
        // Copied row by row because the pitch, counted in pixels, may differ from the width.
        for (int y = 0; y < height_; ++y)
            std::copy_n(frame.pixels + static_cast<std::ptrdiff_t>(y) * frame.pitch, width_,
                        drawn->rgb.data() + static_cast<std::ptrdiff_t>(y) * width_);
    }
}

void FramePool::work(Worker& w) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        work_ready_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        // Tested before the queue is looked at, so a stop wins over waiting jobs.
        if (stop_) return;
        Job job = std::move(queue_.front());
        queue_.pop_front();
        std::unique_ptr<DrawnFrame> drawn;
        if (!spare_.empty()) {
            drawn = std::move(spare_.back());
            spare_.pop_back();
        }
        lock.unlock();
        // Memory can run out in the middle of a frame (a huge size, many
        // workers): the run ends with the reason instead of an abort.
        try {
            draw(w, job.snapshot, drawn);
        } catch (const std::bad_alloc&) {
            lock.lock();
            if (!failed_) failure_ = "out of memory";
            failed_ = true;
            frame_done_.notify_all();
            return;
        }

        lock.lock();
        // Workers can finish out of order, 5 before 4 for instance; the map keeps the pictures
        // sorted by number for release_before().
        done_[job.number] = std::move(drawn);
        frame_done_.notify_all();
    }
}

}  // namespace cw::render_tool
