/*
 * Checks the window-size helpers and the mapping between window pixels and a fixed drawing canvas,
 * which the expected values put at 1080 x 820 units. drawingScale gives pixels per canvas unit on
 * each axis, and pointerToCanvas divides a pointer position by that scale, so the tests pair them:
 * a point drawn at some scale must map back to itself. Most cases come from tables checked row by
 * row, with the scale or window size streamed into each failure message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "canvas_mapping.h"
#include "window_size.h"

using namespace hzui;

TEST(WindowSizes, ScaleAndTruncateAndNeverOpenBelowTheMinimum)
{
    struct Case {
        double scale;
        uint32_t width, height;        // minimum
        uint32_t openWidth, openHeight; // opening size
    };
    // Each row is the scale-1 size multiplied and truncated: 547 x 1.25 = 683.75 gives 683, 638 x
    // 1.25 = 797.5 gives 797, and 547 x 1.5 = 820.5 gives 820.
    const Case cases[] = {
        {1.0, 720, 547, 840, 638},
        {1.25, 900, 683, 1050, 797},
        {1.5, 1080, 820, 1260, 957},
        {2.0, 1440, 1094, 1680, 1276},
    };
    for (const Case& c : cases) {
        const WindowSize size = minimumWindowSize(c.scale);
        EXPECT_EQ(size.width, c.width) << "scale " << c.scale;
        EXPECT_EQ(size.height, c.height) << "scale " << c.scale;
        const WindowSize open = initialWindowSize(c.scale);
        EXPECT_EQ(open.width, c.openWidth) << "scale " << c.scale;
        EXPECT_EQ(open.height, c.openHeight) << "scale " << c.scale;
        EXPECT_GE(open.width, size.width);
        EXPECT_GE(open.height, size.height);
    }
}

TEST(CanvasMapping, DefaultWindow)
{
    // 840 / 1080 = 0.7777778 and 638 / 820 = 0.7780488, so the two axes scale by slightly
    // different factors.
    const CanvasPoint scale = drawingScale(840, 638);
    EXPECT_FLOAT_EQ(scale.x, 0.7777778f);
    EXPECT_FLOAT_EQ(scale.y, 0.7780488f);

    // The window centre maps to the canvas centre: 420 / 840 x 1080 = 540 and 319 / 638 x 820 =
    // 410.
    const CanvasPoint centre = pointerToCanvas(420.0, 319.0, 840, 638);
    EXPECT_FLOAT_EQ(centre.x, 540.0f);
    EXPECT_FLOAT_EQ(centre.y, 410.0f);
}

TEST(CanvasMapping, StretchesEachAxisOnItsOwn)
{
    // Twice as wide as the default: only x is stretched.
    const CanvasPoint p = pointerToCanvas(840.0, 319.0, 1680, 638);
    EXPECT_FLOAT_EQ(p.x, 540.0f);
    EXPECT_FLOAT_EQ(p.y, 410.0f);
    const CanvasPoint scale = drawingScale(1680, 638);
    EXPECT_FLOAT_EQ(scale.x, 1680.0f / 1080.0f);
    EXPECT_FLOAT_EQ(scale.y, 638.0f / 820.0f);
}

TEST(CanvasMapping, PointerMappingInvertsDrawingScale)
{
    // A point drawn at canvas (cx, cy) lands at pixel (cx * sx, cy * sy); the
    // pointer there must map back onto the same canvas point.
    const uint32_t sizes[][2] = {{720, 547}, {840, 638}, {1080, 820}, {1917, 1203}, {3000, 900}};
    const float points[][2] = {{0, 0}, {40, 104}, {540, 410}, {1040, 755}, {1080, 820}};
    for (const auto& size : sizes) {
        const CanvasPoint s = drawingScale(size[0], size[1]);
        for (const auto& pt : points) {
            const CanvasPoint back = pointerToCanvas(double(pt[0] * s.x), double(pt[1] * s.y),
                                                     size[0], size[1]);
            EXPECT_NEAR(back.x, pt[0], 1e-3f) << size[0] << "x" << size[1];
            EXPECT_NEAR(back.y, pt[1], 1e-3f) << size[0] << "x" << size[1];
        }
    }
}

TEST(CanvasMapping, ExtremeWindowsStayFinite)
{
    // Zero sizes and UINT32_MAX sit beside ordinary sizes; for all of them the test demands only
    // finite results, not particular values.
    const uint32_t sizes[][2] = {{1, 1}, {0, 0}, {0, 500}, {UINT32_MAX, UINT32_MAX}, {1, UINT32_MAX}};
    for (const auto& size : sizes) {
        const CanvasPoint s = drawingScale(size[0], size[1]);
        EXPECT_TRUE(std::isfinite(s.x) && std::isfinite(s.y)) << size[0] << "x" << size[1];
        for (const double pos : {0.0, 0.5, 1.0, 1.0e6}) {
            const CanvasPoint p = pointerToCanvas(pos, pos, size[0], size[1]);
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y))
                << size[0] << "x" << size[1] << " at " << pos;
        }
    }
    // A 1 x 1 window: its one pixel spans the whole canvas.
    const CanvasPoint corner = pointerToCanvas(1.0, 1.0, 1, 1);
    // 1.0 / 1 x 1080 and 1.0 / 1 x 820 put the pointer at the far corner of the canvas.
    EXPECT_FLOAT_EQ(corner.x, 1080.0f);
    EXPECT_FLOAT_EQ(corner.y, 820.0f);
}
