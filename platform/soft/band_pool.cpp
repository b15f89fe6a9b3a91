#include "platform/soft/band_pool.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <system_error>

#include "platform/cpu_features.h"

#if defined(CW_HAVE_SSE2)
#include <emmintrin.h>
#endif

namespace cw {

namespace {

constexpr int kMostChosen = 8;  // threads the device picks on its own
constexpr long kPixelsPerThread = 500 * 1000;
// Below this many pixels one thread draws: a 1280x720 frame takes about a
// millisecond, and waking threads for its few draws would not pay.
constexpr long kThreadedPixels = 1280L * 720L + 1;

// How long a waiting thread spins before it sleeps. The draws of one frame
// follow each other within microseconds; the next frame is milliseconds
// away, and then sleeping costs nothing.
constexpr auto kSpin = std::chrono::microseconds(40);

inline void relax() {
#if defined(CW_HAVE_SSE2)
    _mm_pause();
#endif
}

// Waits until `value` leaves `old`: a short spin, then the atomic's wait.
template <typename T>
void wait_while(const std::atomic<T>& value, T old) {
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (int i = 0; value.load(std::memory_order_acquire) == old; ++i) {
        if ((i & 63) == 63 && std::chrono::steady_clock::now() > until) {
            value.wait(old, std::memory_order_acquire);
            return;
        }
        relax();
    }
}

}  // namespace

int band_threads_for(int width, int height, const char* setting) {
    if (setting != nullptr && *setting != '\0') {
        char* end = nullptr;
        const long asked = std::strtol(setting, &end, 10);
        if (end != setting && *end == '\0' && asked >= 1)
            return static_cast<int>(std::min<long>(asked, BandPool::kMaxThreads));
    }
    const long pixels = static_cast<long>(std::max(width, 0)) * std::max(height, 0);
    if (pixels < kThreadedPixels) return 1;
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    const long cores = 1;  // no threads in a build without them
#else
    const long cores = std::max(1u, std::thread::hardware_concurrency());
#endif
    return static_cast<int>(
        std::clamp(pixels / kPixelsPerThread, 1L, std::min<long>(cores, kMostChosen)));
}

int band_threads(int width, int height) {
    return band_threads_for(width, height, std::getenv("CHROMAWEAVE_THREADS"));
}

BandPool::BandPool(int threads) {
    workers_.reserve(static_cast<std::size_t>(std::max(threads - 1, 0)));
    for (int i = 1; i < std::min(threads, kMaxThreads); ++i) {
        try {
            workers_.emplace_back([this, i] { work(i); });
        } catch (const std::system_error&) {
            break;  // draw with the threads there are
        }
    }
}

BandPool::~BandPool() {
    stop_.store(true, std::memory_order_relaxed);
    epoch_.fetch_add(1, std::memory_order_release);
    epoch_.notify_all();
    for (std::thread& t : workers_) t.join();
}

void BandPool::run(int count, int chunk, Job job, void* context) {
    if (count <= 0) return;
    chunk = std::max(chunk, 1);
    if (workers_.empty() || count <= chunk) {
        job(context, 0, 0, count);
        return;
    }
    job_ = job;
    context_ = context;
    chunk_ = chunk;
    const int n = threads();
    for (int t = 0; t < n; ++t) {
        stretches_[t].next.store(static_cast<int>(static_cast<long>(count) * t / n),
                                 std::memory_order_relaxed);
        stretches_[t].end = static_cast<int>(static_cast<long>(count) * (t + 1) / n);
    }
    busy_.store(static_cast<int>(workers_.size()), std::memory_order_relaxed);
    // The release publishes the job's fields to the workers that see the epoch.
    epoch_.fetch_add(1, std::memory_order_release);
    epoch_.notify_all();
    take_chunks(0);
    for (int left = busy_.load(std::memory_order_acquire); left != 0;
         left = busy_.load(std::memory_order_acquire))
        wait_while(busy_, left);
}

void BandPool::take_chunks(int thread) {
    // Its own stretch first, then what is left of the others', nearest first.
    const int n = threads();
    for (int k = 0; k < n; ++k) {
        Stretch& s = stretches_[(thread + k) % n];
        for (;;) {
            const int begin = s.next.fetch_add(chunk_, std::memory_order_relaxed);
            if (begin >= s.end) break;
            job_(context_, thread, begin, std::min(begin + chunk_, s.end));
        }
    }
}

void BandPool::work(int thread) {
    // Epoch 0 is the pool's start: a thread that starts late still sees the
    // first job, which may have been handed out before it ran.
    std::uint32_t seen = 0;
    for (;;) {
        wait_while(epoch_, seen);
        seen = epoch_.load(std::memory_order_acquire);
        if (stop_.load(std::memory_order_relaxed)) return;
        take_chunks(thread);
        // The release hands what this thread drew to the caller's acquire.
        if (busy_.fetch_sub(1, std::memory_order_acq_rel) == 1) busy_.notify_one();
    }
}

}  // namespace cw
