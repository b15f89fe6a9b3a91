// Months of running on the headless platform's virtual clock: the program
// started just before each point where a 32-bit millisecond count wraps, and
// a run of sixty days in which the clock jumps over the long stretches where
// the art only repeats itself. Every step is held to the soak's rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "reliability_support.h"

namespace cw::reliability {
namespace {

constexpr std::uint64_t kTwoTo31 = std::uint64_t{1} << 31;
constexpr std::uint64_t kTwoTo32 = std::uint64_t{1} << 32;
constexpr std::int64_t kLogoFadeMs = 8192;
// A new layer every 701 to 1201 steps (the countdown and its jitter).
constexpr long kShortestSpawnGap = 701;
constexpr long kLongestSpawnGap = 1201;

HeadlessOptions months_options(std::uint32_t clock_start_ms) {
    HeadlessOptions options;
    options.random_seed = 31;
    options.clock_start_ms = clock_start_ms;
    return options;
}

// What a step leaves that must not depend on where the clock started: the
// time it took, whether the logo was drawn, the art's layers and countdown.
struct StepRecord {
    std::uint32_t step_ms;
    std::int32_t overlay_vertices;
    std::int32_t spawn_countdown;
    std::vector<std::int32_t> layers;  // image and steps left, per layer

    bool operator==(const StepRecord&) const = default;
};

StepRecord record(const HeadlessRun& run, std::uint32_t previous_ms) {
    StepRecord r{run.program.shell.last_frame_time_ms - previous_ms,
                 run.program.render.overlay_vertex_count,
                 run.program.art.spawn_countdown,
                 {}};
    run.program.art.layer_list.for_each([&](const ArtLayer& layer) {
        r.layers.push_back(layer.image);
        r.layers.push_back(layer.remaining);
    });
    return r;
}

std::uint64_t frame_checksum(HeadlessPlatform& platform) {
    std::vector<std::uint32_t> pixels;
    int width = 0, height = 0;
    Device* device = platform.display_device();
    if (device == nullptr || !device->read_back(pixels, width, height)) return 0;
    std::uint64_t sum = 1469598103934665603ull;  // FNV-1a
    for (std::uint32_t pixel : pixels) sum = (sum ^ pixel) * 1099511628211ull;
    return sum;
}

struct Trace {
    std::vector<StepRecord> steps;
    std::vector<std::uint64_t> frames;  // every 100 steps
};

Trace run_from(std::uint32_t clock_start_ms, long steps) {
    Trace trace;
    HeadlessRun run{months_options(clock_start_ms)};
    run.start();
    for (long step = 1; step <= steps; ++step) {
        const std::uint32_t before = run.program.shell.last_frame_time_ms;
        EXPECT_TRUE(run.step()) << "the process ended at step " << step;
        EXPECT_TRUE(art_and_textures_sound(run.program, run.platform)) << "step " << step;
        trace.steps.push_back(record(run, before));
        if (step % 100 == 0) trace.frames.push_back(frame_checksum(run.platform));
    }
    EXPECT_EQ(run.finish(), 0);
    EXPECT_EQ(run.platform.textures_alive(), 0);
    return trace;
}

// Started two seconds before 2^31 ms and before 2^32 ms of uptime, the program
// steps, fades its logo, spawns and draws exactly as one started at 0: the
// same step lengths (no stall, and one step after the wrap, not a burst), no
// logo after its fade, the same layers and the same frames.
TEST(Months, AStartJustBeforeEachWrapRunsAsAStartAtZero) {
    TemporaryFolder folder;
    write_file("settings.ini", "Windowwidth = 64\r\n");
    constexpr long kSteps = 1500;  // 24 s of art, past the fade and a spawn
    const Trace reference = run_from(0, kSteps);
    ASSERT_FALSE(::testing::Test::HasFailure());
    for (const std::uint64_t wrap : {kTwoTo31, kTwoTo32}) {
        const auto start = static_cast<std::uint32_t>(wrap - 2000);
        SCOPED_TRACE(start);
        const Trace trace = run_from(start, kSteps);
        ASSERT_EQ(trace.steps.size(), reference.steps.size());
        for (std::size_t i = 0; i < trace.steps.size(); ++i)
            ASSERT_TRUE(trace.steps[i] == reference.steps[i]) << "step " << i + 1;
        EXPECT_EQ(trace.frames, reference.frames);
    }
    // The picture moves: the captures differ over time.
    EXPECT_NE(reference.frames[3], reference.frames[9]);
    EXPECT_NE(reference.frames[9], reference.frames[14]);
}

// Sixty days in which the art runs for stretches of 1 500 steps just before
// 2^31 ms and 2^32 ms of running and at the end, and the clock jumps between
// them: a jump is one late step (it waits not at all), and the next steps
// keep their 16 ms slots. Started at 0 the clock wraps together with the
// 2^32 ms of running; started at 2^31 it wraps at 2^31 ms of running.
TEST(Months, SixtyDaysWithTheClockJumpingBetweenStretches) {
    TemporaryFolder folder;
    write_file("settings.ini", "Windowwidth = 64\r\nFrameSkip = 0\r\n");
    constexpr std::int64_t kSixtyDaysMs = std::int64_t{60} * 24 * 3600 * 1000;
    constexpr long kStretch = 1500;
    constexpr std::uint32_t kLongestJumpMs = 1u << 30;
    const std::int64_t stretch_ms = kStretch * 16 + 1000;
    const std::int64_t stretches_at[] = {0, static_cast<std::int64_t>(kTwoTo31) - stretch_ms / 2,
                                         static_cast<std::int64_t>(kTwoTo32) - stretch_ms / 2,
                                         kSixtyDaysMs - stretch_ms};

    for (const std::uint32_t clock_start : {0u, static_cast<std::uint32_t>(kTwoTo31)}) {
        SCOPED_TRACE(clock_start);
        HeadlessRun run{months_options(clock_start)};
        run.start();
        long spawns = 0, jumps = 0, last_spawn = -1;
        std::int32_t countdown = run.program.art.spawn_countdown;
        auto checked_step = [&](bool late) {
            const std::uint32_t before = run.program.shell.last_frame_time_ms;
            ASSERT_TRUE(run.step()) << "the process ended at step " << run.steps;
            ASSERT_TRUE(art_and_textures_sound(run.program, run.platform)) << "step " << run.steps;
            const std::uint32_t took = run.program.shell.last_frame_time_ms - before;
            // 16 ms, or 17 where the window's 61 presents a second hold it.
            if (!late) {
                ASSERT_TRUE(took == 16u || took == 17u)
                    << "step " << run.steps << " took " << took << " ms";
            }
            if (run.program.shell.elapsed_ms >= kLogoFadeMs) {
                ASSERT_EQ(run.program.render.overlay_vertex_count, 0)
                    << "the logo came back after " << run.program.shell.elapsed_ms << " ms";
            }
            if (run.program.art.spawn_countdown > countdown) {
                // A gap measured across a jump is still counted in steps.
                const long gap = run.steps - last_spawn;
                if (last_spawn >= 0) {
                    ASSERT_GE(gap, kShortestSpawnGap);
                    ASSERT_LE(gap, kLongestSpawnGap);
                }
                last_spawn = run.steps;
                ++spawns;
            }
            countdown = run.program.art.spawn_countdown;
        };
        for (const std::int64_t at : stretches_at) {
            while (run.program.shell.elapsed_ms < at) {
                const std::int64_t left = at - run.program.shell.elapsed_ms;
                const auto jump = static_cast<std::uint32_t>(
                    left < std::int64_t{kLongestJumpMs} ? left : std::int64_t{kLongestJumpMs});
                const std::int64_t before = run.program.shell.elapsed_ms;
                run.platform.advance_ms(jump);
                checked_step(true);
                if (::testing::Test::HasFatalFailure()) return;
                ++jumps;
                ASSERT_GE(run.program.shell.elapsed_ms - before, std::int64_t{jump})
                    << "one step took the whole jump";
            }
            for (long i = 0; i < kStretch; ++i) {
                checked_step(false);
                if (::testing::Test::HasFatalFailure()) return;
            }
        }
        EXPECT_GE(run.program.shell.elapsed_ms, kSixtyDaysMs - 1000);
        EXPECT_GE(spawns, 4 * kStretch / kLongestSpawnGap);
        EXPECT_TRUE(run.platform.message_boxes().empty());
        EXPECT_EQ(run.finish(), 0);
        EXPECT_EQ(run.platform.textures_alive(), 0);
        EXPECT_EQ(run.platform.stale_handle_uses(), 0);
        std::printf("months: clock from %u, %ld steps, %ld jumps, %.2f days, %ld layers spawned\n",
                    clock_start, run.steps, jumps,
                    static_cast<double>(run.program.shell.elapsed_ms) / 86400000.0, spawns);
    }
}

}  // namespace
}  // namespace cw::reliability
