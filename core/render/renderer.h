// The frame renderer: device set-up, viewport, vertices, the two passes.
#pragma once

#include <cstdint>

#include "shell/program.h"

namespace cw {

void setup_device(Program& p);
void render_frame(Program& p);
void queue_quad(Program& p, float src_x, float src_y, float src_w, float src_h, float dst_x,
                float dst_y, float dst_w, float dst_h, std::uint32_t colour);
void fill_quad_vertices(ScreenVertex* first, float x1, float y1, float x2, float y2, float tu1,
                        float tv1, float tu2, float tv2, std::uint32_t colour);
// Recomputes draw_viewport, scale_x and scale_y for the open display.
void compute_viewport(Program& p);

}  // namespace cw
