// Test-only controls of the desktop program, read from the environment at
// start-up. Without them the program starts as it always does.
//
//   CHROMAWEAVE_TEST_SEED=n           the art's seed, and a virtual clock that
//                                     moves only by the program's own sleeps,
//                                     so every run shows the same frames
//   CHROMAWEAVE_TEST_CAPTURE=file.png the back buffer of chosen presentations
//   CHROMAWEAVE_TEST_CAPTURE_STEP=S   ...of the S-th presentation (S1,S2,...
//                                     for several: file-S.png each); after
//                                     the last one the program is asked to close
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cw::desktop {

struct TestHooks {
    std::optional<std::uint64_t> seed;  // also selects the virtual clock
    std::string capture_path;
    std::vector<int> capture_steps;  // ascending presentation numbers, from 1

    bool capturing() const { return !capture_path.empty() && !capture_steps.empty(); }
    // Where the capture of presentation `step` goes.
    std::string capture_file(int step) const;
};

// Reads the variables through `lookup` (getenv in the program).
TestHooks read_test_hooks(const char* (*lookup)(const char* name));

}  // namespace cw::desktop
