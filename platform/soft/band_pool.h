// The software device's worker threads: a few threads started with the
// device, each drawing bands of rows of the same draw, so a large frame uses
// several cores while every pixel still gets exactly the sums one thread
// would give it (bands never share a pixel).
//
// A job is a plain function and a context pointer. Each thread owns one
// stretch of the rows, the same stretch every frame, so the rows it drew
// last frame are still in its caches; it draws its stretch in chunks, and a
// thread that finishes early takes chunks from the others' stretches.
// Running a job allocates nothing and starts no thread; the threads spin
// briefly between frames and then sleep.
//
// How many threads: CHROMAWEAVE_THREADS, a number, fixes it (1 draws on the
// calling thread alone); otherwise the frame's size and the processor's cores
// decide (band_threads_for).
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace cw {

// The threads a frame of width x height is drawn with: `setting` (the
// variable's value, null when unset) if it is a number from 1 up, else one
// thread per half a million pixels, at most one per core and at most 8; one
// below about 1280x720, where handing out the rows would cost more than
// they take.
int band_threads_for(int width, int height, const char* setting);
// The same with CHROMAWEAVE_THREADS from the environment.
int band_threads(int width, int height);

class BandPool {
public:
    static constexpr int kMaxThreads = 64;

    // The caller is thread 0; `threads - 1` more are started here (fewer if
    // the system will not start them).
    explicit BandPool(int threads);  // at most 64
    ~BandPool();
    BandPool(const BandPool&) = delete;
    BandPool& operator=(const BandPool&) = delete;

    int threads() const { return static_cast<int>(workers_.size()) + 1; }

    // Calls job(context, thread, begin, end) for consecutive chunks of at most
    // `chunk` of the items [0, count), on all the threads, the caller's
    // included; `thread` (0 .. threads() - 1) names the thread, for its own
    // scratch. Thread t starts at item t * count / threads(). Returns when
    // every chunk is done.
    using Job = void (*)(void* context, int thread, int begin, int end);
    void run(int count, int chunk, Job job, void* context);

private:
    void work(int thread);
    void take_chunks(int thread);

    // One thread's stretch of the items: the next unclaimed one, and its end.
    struct alignas(64) Stretch {
        std::atomic<int> next{0};
        int end = 0;
    };
    std::vector<std::thread> workers_;
    Stretch stretches_[kMaxThreads];
    std::atomic<std::uint32_t> epoch_{0};  // moves on once per job
    std::atomic<int> busy_{0};             // workers not yet done with the job
    std::atomic<bool> stop_{false};
    Job job_ = nullptr;
    void* context_ = nullptr;
    int chunk_ = 1;
};

}  // namespace cw
