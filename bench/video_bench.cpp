// chromaweave-render's conversion of a frame to Y'CbCr 4:2:0 against the
// drawing of the same typical frame in the same run: the plain per-pixel
// conversion (what the tool did before), the SSE2 rows on one thread, and
// the rows shared out over 2 and 4 threads. Wall time, so that the threads'
// work counts as the caller waits for it.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/art_scene.h"
#include "tools/render/y4m_writer.h"
#include "tools/render/yuv420.h"

namespace {

using cw::render_tool::Yuv420Picture;

void frame_sizes(benchmark::internal::Benchmark* b) {
    b->Args({1920, 1080});
    b->Args({3840, 2160});
}

void BM_video_draw(benchmark::State& state) {
    cw::bench::ArtScene scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        scene.render();
        benchmark::ClobberMemory();
    }
}

// threads 0: the plain per-pixel conversion.
void BM_video_convert(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const int threads = static_cast<int>(state.range(2));
    cw::bench::ArtScene scene(w, h);
    const cw::FrameView frame = scene.platform().back_buffer();
    Yuv420Picture picture;
    picture.resize(w, h);
    std::unique_ptr<cw::BandPool> pool;
    if (threads > 1) pool = std::make_unique<cw::BandPool>(threads);
    for (auto _ : state) {
        if (threads == 0)
            cw::render_tool::convert_block_rows_reference(frame, w, h, picture.planes(), 0,
                                                          (h + 1) / 2);
        else
            cw::render_tool::convert_frame(frame, w, h, picture.planes(), pool.get());
        benchmark::DoNotOptimize(picture.bytes.data());
        benchmark::ClobberMemory();
    }
}

void convert_cases(benchmark::internal::Benchmark* b) {
    for (const int threads : {0, 1, 2, 4}) {
        b->Args({1920, 1080, threads});
        b->Args({3840, 2160, threads});
    }
}

}  // namespace

BENCHMARK(BM_video_draw)->Apply(frame_sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_video_convert)->Apply(convert_cases)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
