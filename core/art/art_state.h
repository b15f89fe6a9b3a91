// State owned by the art layers.
#pragma once

#include <cstdint>
#include <vector>

#include "shell/ordered_list.h"

namespace cw {

struct ArtLayer {
    std::int32_t image;
    std::int32_t remaining;
    std::int32_t lifetime;
    float centre_x;
    float centre_y;
    float half_width;
    std::int32_t blend_mode;
    std::int32_t peak;
};
static_assert(sizeof(ArtLayer) == 32, "ArtLayer is a 32-byte record");

struct ArtState {
    OrderedList<ArtLayer> layer_list;
    std::vector<std::int32_t> image_in_use;  // 65 once created

    std::int32_t spawn_countdown;
    std::int32_t spawn_base;
    std::int32_t spawn_jitter;
    std::int32_t lifetime_base;
    std::int32_t lifetime_jitter;
    std::int32_t window_size;
    float end_zoom;
    float height_ratio;

    std::uint64_t rng_state[2];  // the generator behind random(n), seeded once per run
};

}  // namespace cw
