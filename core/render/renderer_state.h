// State owned by the renderer.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"
#include "shell/ordered_list.h"

namespace cw {

struct QuadItem {
    float src_x, src_y, src_w, src_h;
    float dst_x, dst_y, dst_w, dst_h;
    std::uint32_t colour;
};
// Eight floats plus one 32-bit colour make 9 x 4 = 36 bytes, leaving no padding.
static_assert(sizeof(QuadItem) == 36, "QuadItem is a 36-byte record");

inline constexpr int kVertexPoolLargeSize = 6145;
inline constexpr int kVertexPoolSmallSize = 385;

struct RendererState {
    // run_frame empties this at each focused step, rendered or skipped, so quads do not pile up.
    OrderedList<QuadItem> quad_list;
    // initialise_program presets z and rhw once after sizing; refilling the pool later would lose
    // them.
    std::vector<ScreenVertex> vertex_pool_large;  // 6145 once created
    std::vector<ScreenVertex> vertex_pool_small;  // 385 once created
    Viewport draw_viewport;
    float scale_x, scale_y;
    std::uint32_t background_colour;
    std::int32_t overlay_vertex_count;
};

}  // namespace cw
