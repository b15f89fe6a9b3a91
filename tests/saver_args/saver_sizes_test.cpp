// The settings dialog's full-screen sizes: the desktop's own first and once,
// then only what the display offers.
#include "programs/win32/saver_sizes.h"

#include <gtest/gtest.h>

namespace cw {
namespace {

TEST(SaverSizes, TheDesktopsOwnOnceThenWhatTheDisplayOffers) {
    const ScreenSize desktop{1920, 1080};
    // As a display lists them: by refresh rate, so sizes repeat, in no order.
    const std::vector<ScreenSize> offered = {{1280, 1024}, {1920, 1080}, {800, 600},
                                             {1280, 1024}, {1920, 1080}, {1024, 768}};
    const std::vector<ScreenSize> listed = {{0, 0}, {800, 600}, {1024, 768}, {1280, 1024}};
    struct Case {
        const char* name;
        ScreenSize current;
        std::size_t selected;
    } cases[] = {
        {"the desktop's own (width 0)", {0, 0}, 0},
        {"width 0 whatever the height", {0, 768}, 0},
        {"an offered size", {1024, 768}, 2},
        {"the desktop's size named", {1920, 1080}, 0},
        {"a size the display does not offer", {1600, 900}, 0},
        {"a width without its height", {1024, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SizeChoices choices = full_screen_sizes(desktop, offered, c.current);
        EXPECT_EQ(choices.sizes, listed);
        EXPECT_EQ(choices.selected, c.selected);
    }
    // Nothing offered (no DirectDraw): the desktop's own alone.
    const SizeChoices none = full_screen_sizes(desktop, {}, {1024, 768});
    EXPECT_EQ(none.sizes, (std::vector<ScreenSize>{{0, 0}}));
    EXPECT_EQ(none.selected, 0u);
}

}  // namespace
}  // namespace cw
