#pragma once

#include <cstdint>

// The whole interface is laid out on one fixed logical canvas, stretched to
// the window independently in x and y. These are the two conversions between
// window pixels and canvas units: one for drawing, one for pointer positions.
namespace hzui {

constexpr float kCanvasWidth = 1080.0f;
constexpr float kCanvasHeight = 820.0f;

struct CanvasPoint {
    float x;
    float y;
};

// Scale factors that turn canvas units into the widget's pixels.
CanvasPoint drawingScale(uint32_t widgetWidth, uint32_t widgetHeight);

// A pointer position in window pixels mapped onto the canvas.
CanvasPoint pointerToCanvas(double x, double y, uint32_t windowWidth, uint32_t windowHeight);

} // namespace hzui
