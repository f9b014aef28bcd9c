#include "canvas_mapping.h"

namespace hzui {

CanvasPoint drawingScale(uint32_t widgetWidth, uint32_t widgetHeight)
{
    return {static_cast<float>(widgetWidth) / kCanvasWidth,
            static_cast<float>(widgetHeight) / kCanvasHeight};
}

namespace {

// A window reported with no extent would make the quotient infinite or NaN;
// such a window shows nothing, so treat it as one pixel and stay finite.
float pixelExtent(uint32_t size)
{
    return size == 0 ? 1.0f : static_cast<float>(size);
}

} // namespace

CanvasPoint pointerToCanvas(double x, double y, uint32_t windowWidth, uint32_t windowHeight)
{
    // Product before quotient, all in float, so that the mapping is the exact
    // inverse of the drawing scale for the pixel centres DGL reports.
    return {static_cast<float>(x) * kCanvasWidth / pixelExtent(windowWidth),
            static_cast<float>(y) * kCanvasHeight / pixelExtent(windowHeight)};
}

} // namespace hzui
