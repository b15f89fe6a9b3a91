#include "platform/web/page_fit.h"

#include <algorithm>
#include <cmath>

namespace cw::web {

namespace {

double window_height(std::int32_t width, float aspect) {
    return std::round(static_cast<double>(width) / static_cast<double>(aspect));
}

}  // namespace

std::int32_t fitted_window_width(std::int32_t width, std::int32_t height, float aspect) {
    if (width <= 0 || height <= 0 || !std::isfinite(aspect) || aspect <= 0.0f) return 0;
    // From the widest the height allows, stepping down past the rounding:
    // a few steps at most.
    const double widest = (static_cast<double>(height) + 0.5) * static_cast<double>(aspect);
    auto w = static_cast<std::int32_t>(std::min(static_cast<double>(width), std::floor(widest)));
    while (w > 0 && window_height(w, aspect) > height) --w;
    if (w <= 0 || window_height(w, aspect) < 1.0) return 0;
    return w;
}

}  // namespace cw::web
