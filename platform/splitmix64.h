// splitmix64: the state moves on by the golden ratio and the result is that
// state's finaliser mix. The art's generator is seeded with it, and the
// platforms spread a few changing bits (a clock, a process id) over a whole
// seed with it.
#pragma once

#include <cstdint>

namespace cw {

inline std::uint64_t splitmix64(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// One step from `x`: the mix of a single value.
inline std::uint64_t mix64(std::uint64_t x) { return splitmix64(x); }

}  // namespace cw
