// The shell's tests drive the real subsystems through the recording fake.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "art/art.h"
#include "art/catalogue.h"
#include "fake/fake_platform.h"
#include "shell/display.h"
#include "shell/program.h"
#include "shell/shell.h"

namespace cw::test {

class ShellTest : public ::testing::Test {
protected:
    FakePlatform fake;
    Program p{&fake};
    ProgramRun program_run{p};

    void settings(const std::string& text) { fake.files["settings.ini"] = bytes(text); }

    // Start-up, without the loop.
    void start() { program_run.start(); }

    // The whole program; returns its exit code.
    int run() { return run_program(p); }

    // Runs one step and returns the calls it made.
    std::vector<std::string> step() {
        fake.clear_calls();
        run_frame(p);
        return fake.calls;
    }

    // How many update steps the art has seen: each one ages every layer by one.
    int art_age() const {
        int age = -1;
        p.art.layer_list.for_each([&](const ArtLayer& layer) {
            if (age < 0) age = layer.lifetime - layer.remaining;
        });
        return age;
    }
};

// Position of the first call at or after `from` that starts with the prefix; -1 if none.
inline int find_call(const std::vector<std::string>& calls, const std::string& prefix,
                     int from = 0) {
    for (int i = from; i < static_cast<int>(calls.size()); ++i)
        if (calls[static_cast<std::size_t>(i)].rfind(prefix, 0) == 0) return i;
    return -1;
}

// Whether the calls starting with each prefix come in this order: the first
// call of each (at or after `from`) is there and follows the one before.
inline ::testing::AssertionResult calls_in_order(const std::vector<std::string>& calls,
                                                 const std::vector<std::string>& prefixes,
                                                 int from = 0) {
    int last = -1;
    for (std::size_t i = 0; i < prefixes.size(); ++i) {
        const int at = find_call(calls, prefixes[i], from);
        if (at < 0) return ::testing::AssertionFailure() << "no call " << prefixes[i];
        if (at <= last)
            return ::testing::AssertionFailure() << prefixes[i] << " (call " << at << ") before "
                                                 << prefixes[i - 1] << " (call " << last << ")";
        last = at;
    }
    return ::testing::AssertionSuccess();
}

inline int count_calls(const std::vector<std::string>& calls, const std::string& prefix) {
    int n = 0;
    for (const auto& c : calls)
        if (c.rfind(prefix, 0) == 0) ++n;
    return n;
}

// The renderer's viewport call marks a rendered frame; the default colour key
// marks a device set-up.
inline constexpr const char* kRenderMark = "SetViewport";
inline constexpr const char* kSetupMark = "set_default_colour_key";

}  // namespace cw::test
