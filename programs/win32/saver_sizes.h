// The full-screen sizes the screen saver's settings dialog offers. Plain
// C++, so that it is tested where the rest of the program cannot be.
#pragma once

#include <cstddef>
#include <vector>

namespace cw {

struct ScreenSize {
    int width = 0, height = 0;
    bool operator==(const ScreenSize&) const = default;
};

struct SizeChoices {
    // The first is the desktop's own mode, written as Fullscreenwidth 0 (0 x
    // 0 here); then the sizes the display offers, the desktop's excepted.
    std::vector<ScreenSize> sizes;
    std::size_t selected = 0;
};

// The display offers `offered` (any order, repeats allowed); the settings
// ask for `current` (a width of 0: the desktop's own). A size the display
// does not offer is no choice: the screen saver would fall back to the
// desktop's own mode, so that is what is selected.
SizeChoices full_screen_sizes(ScreenSize desktop, const std::vector<ScreenSize>& offered,
                              ScreenSize current);

}  // namespace cw
