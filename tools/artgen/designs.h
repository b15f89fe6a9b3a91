// The 42 pictures, one generator each, in catalogue slot order.
#pragma once

#include <array>

#include "common.h"

namespace artgen {

using Generator = void (*)(Image&);

struct Design {
    const char* name;
    Generator make;
};

constexpr int kArtCount = 42;
const std::array<Design, kArtCount>& catalogue();

// Which slots are keyed (carry magenta holes) and how many colours a slot
// may have; the generator checks every image against these before writing.
bool slot_is_opaque(int slot);
int slot_min_colours(int slot);
int slot_max_colours(int slot);

}  // namespace artgen
