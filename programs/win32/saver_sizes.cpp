/*
 * Builds the size list in ascending order behind the 0 x 0 entry, and finds which entry the
 * current settings select.
 */
#include "programs/win32/saver_sizes.h"

#include <algorithm>

namespace cw {

SizeChoices full_screen_sizes(ScreenSize desktop, const std::vector<ScreenSize>& offered,
                              ScreenSize current) {
    SizeChoices choices;
    choices.sizes.push_back({0, 0});
    std::vector<ScreenSize> modes = offered;
    std::sort(modes.begin(), modes.end(), [](const ScreenSize& a, const ScreenSize& b) {
        return a.width != b.width ? a.width < b.width : a.height < b.height;
    });
    // unique only drops equal neighbours, so it relies on the sort above.
    modes.erase(std::unique(modes.begin(), modes.end()), modes.end());
    for (const ScreenSize& mode : modes) {
        // The desktop's own size is the first entry already.
        if (mode == desktop || mode.width <= 0 || mode.height <= 0) continue;
        // Taken before the push, the list's length is the index this mode gets.
        if (current.width != 0 && mode == current) choices.selected = choices.sizes.size();
        choices.sizes.push_back(mode);
    }
    return choices;
}

}  // namespace cw
