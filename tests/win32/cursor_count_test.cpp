// The Windows platform's pointer: the display count is stepped until it is
// on the side asked for, whatever other code left it at.
#include "platform/win32/cursor_count.h"

#include <gtest/gtest.h>

namespace cw::test {
namespace {

TEST(CursorCount, EndsOnTheAskedSide) {
    struct Case {
        int start;
        bool visible;
        int end, calls;
    } cases[] = {
        {-3, true, 0, 3},  {-4, true, 1, 5},  {0, true, 1, 1},    {5, true, 6, 1},
        {2, false, -1, 3}, {3, false, -2, 5}, {-1, false, -2, 1}, {0, false, -1, 1},
    };
    for (const Case& k : cases) {
        int count = k.start, calls = 0;
        step_cursor_count(k.visible, [&](bool show) {
            ++calls;
            count += show ? 1 : -1;
            return count;
        });
        EXPECT_EQ(count, k.end) << k.start << " " << k.visible;
        EXPECT_EQ(calls, k.calls) << k.start << " " << k.visible;
    }
}

}  // namespace
}  // namespace cw::test
