// The page's window: the largest of the picture's shape within the page.
#include "platform/web/page_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace cw::web {
namespace {

constexpr float k20to11 = 1.8181819f;

TEST(PageFit, TheLargestWindowOfThePicturesShapeWithinThePage) {
    struct Case {
        int width, height;
        float aspect;
        int expected;
    } cases[] = {
        {1280, 720, k20to11, 1280},  // 1280x704: the width decides
        {1280, 600, k20to11, 1091},  // 1091x600 (1092 would round to 601)
        {390 * 3, 844 * 3, k20to11, 1170},
        {2532, 1170, k20to11, 2127},  // the phone turned
        {3840, 2160, k20to11, 3840},
        {640, 352, k20to11, 640},
        {1920, 1080, 1.3333334f, 1440},
        {1, 1, k20to11, 1},
        {1, 1000, 2.35f, 0},  // its height rounds to 0: nothing fits
        {0, 720, k20to11, 0},
        {1280, 0, k20to11, 0},
        {1280, 720, 0.0f, 0},
        {1280, 720, std::numeric_limits<float>::quiet_NaN(), 0},
        {1280, 720, std::numeric_limits<float>::infinity(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.aspect);
        EXPECT_EQ(fitted_window_width(c.width, c.height, c.aspect), c.expected);
    }
}

// Every fitted window fits, and one pixel wider would not.
TEST(PageFit, OnePixelWiderWouldNotFit) {
    for (float aspect : {1.25f, 1.3333334f, 1.6f, 1.7777778f, 2.0f, 2.35f, k20to11, 0.5625f}) {
        for (int height = 1; height <= 400; height += 7) {
            const int width = 4000;
            const int w = fitted_window_width(width, height, aspect);
            auto rows = [&](int x) { return std::round(static_cast<double>(x) / aspect); };
            if (w == 0) continue;
            EXPECT_LE(rows(w), height) << aspect << " " << height;
            EXPECT_GT(rows(w + 1), height) << aspect << " " << height;
        }
    }
}

}  // namespace
}  // namespace cw::web
