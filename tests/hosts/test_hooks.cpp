/*
 * Turns the switch texts into one TestHooks value and works out where each capture goes. A number
 * that does not parse or lies out of range is dropped without a message, so its switch counts as
 * not given.
 */
#include "hosts/test_hooks.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace cw::test {

namespace {

// The first character must be a digit because strtoull itself skips spaces and takes a sign,
// turning "-1" into a huge value. On failure `out` keeps its value.
bool parse_unsigned(const std::string& text, std::uint64_t& out) {
    if (text.empty() || text.front() < '0' || text.front() > '9') return false;
    // strtoull reports overflow through errno and never clears it, so an old error would reject a
    // good number.
    errno = 0;
    char* end = nullptr;
    unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0 || end == nullptr || *end != '\0') return false;
    out = value;
    return true;
}

}  // namespace

// With several steps, step 3 of "out/a.png" goes to "out/a-3.png". A dot in a folder name is no
// extension: "run.1/shot" gives "run.1/shot-3".
std::string TestHooks::capture_file(int step) const {
    if (capture_steps.size() <= 1) return capture_path;
    std::string stem = capture_path, extension;
    const std::size_t dot = stem.rfind('.');
    const std::size_t slash = stem.find_last_of("/\\");  // either system's folders
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        extension = stem.substr(dot);
        stem.resize(dot);
    }
    std::string file;
    file.append(stem).append(1, '-').append(std::to_string(step)).append(extension);
    return file;
}

TestHooks read_test_hooks(const EnvironmentLookup& lookup) {
    TestHooks hooks;
    // Copied at once, so the looked-up pointer need not outlast the next lookup. Unset and empty
    // read the same.
    auto text = [&](const char* name) {
        const char* value = lookup(name);
        return std::string(value != nullptr ? value : "");
    };
    std::uint64_t seed = 0;
    if (parse_unsigned(text("CHROMAWEAVE_TEST_SEED"), seed)) hooks.seed = seed;
    hooks.virtual_clock = text("CHROMAWEAVE_TEST_VIRTUAL_CLOCK") == "1";
    std::uint64_t clock_start = 0;
    if (parse_unsigned(text("CHROMAWEAVE_TEST_CLOCK_START"), clock_start) &&
        clock_start <= UINT32_MAX)
        hooks.clock_start_ms = static_cast<std::uint32_t>(clock_start);

    hooks.capture_path = text("CHROMAWEAVE_TEST_CAPTURE");
    const std::string steps = text("CHROMAWEAVE_TEST_CAPTURE_STEP");
    std::size_t from = 0;
    while (from <= steps.size()) {
        std::size_t comma = steps.find(',', from);
        if (comma == std::string::npos) comma = steps.size();
        std::uint64_t step = 0;
        if (parse_unsigned(steps.substr(from, comma - from), step) && step >= 1 &&
            step <= 100000000)
            hooks.capture_steps.push_back(static_cast<int>(step));
        from = comma + 1;
    }
    // Only an absent or empty list means step 1. A list with no usable number stays empty, and
    // capturing() is then false.
    if (steps.empty()) hooks.capture_steps.push_back(1);
    // unique drops only neighbouring repeats, so the sort comes first: "3,1,3" becomes 1, 3.
    std::sort(hooks.capture_steps.begin(), hooks.capture_steps.end());
    hooks.capture_steps.erase(std::unique(hooks.capture_steps.begin(), hooks.capture_steps.end()),
                              hooks.capture_steps.end());
    return hooks;
}

}  // namespace cw::test
