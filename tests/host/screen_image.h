// SPDX-License-Identifier: GPL-3.0-or-later
// Pixels of an X window, read with XGetImage, and a PNG of it written by
// ImageMagick's `import` (for people to look at).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace hzhost {

struct ScreenImage {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // 0xRRGGBB, row by row

    uint32_t pixel(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    size_t distinctColors() const;
    // Share of pixels (0..1) that differ from `color`.
    double fractionNot(uint32_t color) const;
};

// The window's current contents, including its child windows.
ScreenImage captureWindow(Display* display, unsigned long window);

// Writes the window as PNG through `import -window`; throws std::runtime_error
// when the command fails.
void writeWindowPng(const std::string& displayName, unsigned long window, const std::string& pngPath);

} // namespace hzhost
