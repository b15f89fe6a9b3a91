// The test switches of the test programs (chromaweave-test and
// chromaweave-test.exe), read from the environment at start-up. The shipped
// programs read none of them; TestHooksPlatform (test_hooks_platform.h)
// gives each the same meaning on every backend.
//
//   CHROMAWEAVE_TEST_SEED=N            the art's seed is N
//   CHROMAWEAVE_TEST_VIRTUAL_CLOCK=1   the clock moves only by the program's
//                                      sleeps, by the headless platform's rules
//   CHROMAWEAVE_TEST_CLOCK_START=MS    the millisecond clock starts at MS (0 to
//                                      4294967295), as after MS of uptime, and
//                                      wraps as the system's does; the counter
//                                      starts as many milliseconds on
//   CHROMAWEAVE_TEST_CAPTURE=file.png  the back buffer of chosen presentations
//   CHROMAWEAVE_TEST_CAPTURE_STEP=S    ...of the S-th presentation (default 1;
//                                      S1,S2,... for several: file-S.png each);
//                                      after the last one the program is asked
//                                      to end
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cw::test {

struct TestHooks {
    std::optional<std::uint64_t> seed;
    bool virtual_clock = false;
    std::optional<std::uint32_t> clock_start_ms;
    std::string capture_path;
    std::vector<int> capture_steps;  // ascending presentation numbers, from 1

    bool capturing() const { return !capture_path.empty() && !capture_steps.empty(); }
    // Where the capture of presentation `step` goes.
    std::string capture_file(int step) const;
};

// A variable's value, null when it is not set (std::getenv in the programs).
using EnvironmentLookup = std::function<const char*(const char* name)>;

TestHooks read_test_hooks(const EnvironmentLookup& lookup);

}  // namespace cw::test
