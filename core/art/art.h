// The art layers and the logo fade.
#pragma once

#include <cstdint>

#include "shell/program.h"

namespace cw {

// Seeds the generator behind random(n).
void seed_random(Program& p, std::uint64_t seed);
// A uniform integer from 0 to n inclusive.
std::int32_t random(Program& p, std::int32_t n);

void enter_art(Program& p);
void spawn_layer(Program& p);
// Retires every live layer, releasing its image.
void retire_all_layers(Program& p);
void update_art(Program& p);

}  // namespace cw
