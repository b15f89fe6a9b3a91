// The window of a page: the largest picture of the program's shape that the
// page's device pixels hold.
#pragma once

#include <cstdint>

namespace cw::web {

// The largest window width whose height, as the program works it out
// (width / aspect in double precision, rounded half away from zero), lets
// the window fit `width` x `height`; 0 when none of at least one pixel fits
// or the aspect is not a positive finite number.
std::int32_t fitted_window_width(std::int32_t width, std::int32_t height, float aspect);

}  // namespace cw::web
