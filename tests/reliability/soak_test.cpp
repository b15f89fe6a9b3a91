// The soak: the whole program for hundreds of thousands of steps on the
// headless platform, every step checked, and the heap measured as it goes.
// The art and texture logic is the same at any window size, so a 64-pixel
// window keeps the software device's share small.
//
// It runs under the sanitizers (LeakSanitizer checks the end); elsewhere it
// runs only when asked. CW_SOAK_STEPS sets the length: 200000 (about 55
// minutes of art) by default, 1000000 (about 4.4 hours) for the long run:
//   CW_SOAK_STEPS=1000000 ctest --preset sanitize -R Soak --output-on-failure
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "reliability_support.h"

namespace cw::reliability {
namespace {

constexpr long kDefaultSteps = 200000;
constexpr long kCheckpointEvery = 20000;
// Once the first checkpoint has passed every buffer has reached its working
// size; after it, the heap without the textures may move by the odd list
// node and allocator rounding, never by a step's worth of growth.
constexpr std::size_t kHeapSlack = 64 * 1024;

TEST(Soak, EveryStepKeepsTheRulesAndTheHeapDoesNotGrow) {
    const long steps = count_from_environment("CW_SOAK_STEPS", sanitized() ? kDefaultSteps : 0);
    if (steps <= 0) GTEST_SKIP() << "set CW_SOAK_STEPS to soak without the sanitizers";

    TemporaryFolder folder;
    write_file("settings.ini", "Windowwidth = 64\r\n");
    HeadlessOptions options;
    options.random_seed = 20240601;
    // The millisecond clock wraps a quarter of the way through.
    options.clock_start_ms = 0xFFFFFFFFu - static_cast<std::uint32_t>(steps / 4 * 16);
    HeadlessRun run{options};
    run.start();

    std::size_t most_layers = 0;
    int most_textures = 0;
    long spawns = 0;
    std::int32_t last_countdown = run.program.art.spawn_countdown;
    std::size_t baseline = 0;
    std::vector<std::size_t> heap;  // without the textures, at each checkpoint
    for (long step = 1; step <= steps; ++step) {
        ASSERT_TRUE(run.step()) << "the process ended at step " << step;
        ASSERT_TRUE(art_and_textures_sound(run.program, run.platform)) << "step " << step;
        // The countdown only goes up when it runs out and a layer spawns.
        if (run.program.art.spawn_countdown > last_countdown) ++spawns;
        last_countdown = run.program.art.spawn_countdown;
        const std::size_t layers = run.program.art.layer_list.size();
        if (layers > most_layers) most_layers = layers;
        if (run.platform.textures_alive() > most_textures)
            most_textures = run.platform.textures_alive();
        if (step % kCheckpointEvery == 0) {
            const std::size_t now = heap_in_use() - texture_bytes(run.platform);
            heap.push_back(now);
            if (step == kCheckpointEvery) baseline = now;
            EXPECT_LE(now, baseline + kHeapSlack)
                << "step " << step << ": the heap without the textures grew from " << baseline
                << " to " << now << " bytes";
        }
    }
    ASSERT_EQ(run.program.shell.quit_requested, 0);
    EXPECT_GE(most_layers, 4u) << "the art ran as it should";
    EXPECT_GT(spawns, steps / 1201);
    EXPECT_TRUE(run.platform.message_boxes().empty());

    EXPECT_EQ(run.finish(), 0);
    EXPECT_EQ(run.platform.textures_alive(), 0);
    EXPECT_EQ(run.platform.textures_created(), run.platform.textures_freed());
    EXPECT_EQ(run.platform.stale_handle_uses(), 0);

    std::printf(
        "soak: %ld steps (%.1f minutes of art), %ld layers spawned, at most %zu layers "
        "and %d textures alive, %d textures created and freed\n",
        steps, static_cast<double>(run.program.shell.elapsed_ms) / 60000.0, spawns, most_layers,
        most_textures, run.platform.textures_created());
    std::printf("soak: heap without textures every %ld steps (bytes):", kCheckpointEvery);
    for (std::size_t bytes : heap) std::printf(" %zu", bytes);
    std::printf("\n");
}

}  // namespace
}  // namespace cw::reliability
