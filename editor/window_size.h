#pragma once

#include <cstdint>

// The size the editor asks for and the smallest size it allows, in pixels.
namespace hzui {

constexpr uint32_t kInitialWindowWidth = 840;
constexpr uint32_t kInitialWindowHeight = 638;

struct WindowSize {
    uint32_t width;
    uint32_t height;
};

// 840 x 638 times the display's scale factor, each truncated to whole pixels.
WindowSize initialWindowSize(double scaleFactor);

// 720 x 547 times the display's scale factor, each truncated to whole pixels.
WindowSize minimumWindowSize(double scaleFactor);

} // namespace hzui
