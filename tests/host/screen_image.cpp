// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen_image.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <unordered_set>

namespace hzhost {

size_t ScreenImage::distinctColors() const
{
    // Builds a hash set of every 0xRRGGBB value and returns its size, so an empty image gives 0.
    return std::unordered_set<uint32_t>(pixels.begin(), pixels.end()).size();
}

double ScreenImage::fractionNot(uint32_t color) const
{
    // An empty image answers 0 instead of dividing by zero.
    if (pixels.empty())
        return 0.0;
    const auto n = std::count_if(pixels.begin(), pixels.end(), [color](uint32_t p) { return p != color; });
    return double(n) / double(pixels.size());
}

namespace {

// Returns the position of the lowest set bit of a channel mask, e.g. 0x00ff00 gives 8; a zero mask
// gives 0.
int shiftOf(unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

} // namespace

ScreenImage captureWindow(Display* display, unsigned long window)
{
    XWindowAttributes attrs;
    if (XGetWindowAttributes(display, window, &attrs) == 0)
        throw std::runtime_error("no such window");
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attrs.width),
                              static_cast<unsigned>(attrs.height), AllPlanes, ZPixmap);
    if (image == nullptr)
        throw std::runtime_error("XGetImage failed");

    ScreenImage result;
    result.width = attrs.width;
    result.height = attrs.height;
    result.pixels.resize(size_t(attrs.width) * size_t(attrs.height));
    // The shifts move each channel down to bit 0 whatever mask layout the visual uses.
    const int rs = shiftOf(image->red_mask), gs = shiftOf(image->green_mask), bs = shiftOf(image->blue_mask);
    for (int y = 0; y < attrs.height; ++y) {
        for (int x = 0; x < attrs.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            // With red_mask 0xff0000 and p 0x123456, (p & 0xff0000) >> 16 gives 0x12; the final &
            // 0xff keeps only the low eight bits of a wider channel.
            const auto r = uint32_t((p & image->red_mask) >> rs) & 0xff;
            const auto g = uint32_t((p & image->green_mask) >> gs) & 0xff;
            const auto b = uint32_t((p & image->blue_mask) >> bs) & 0xff;
            result.pixels[size_t(y) * size_t(attrs.width) + size_t(x)] = (r << 16) | (g << 8) | b;
        }
    }
    // The pixels have been copied into result, so the XImage is freed before returning.
    XDestroyImage(image);
    return result;
}

void writeWindowPng(const std::string& displayName, unsigned long window, const std::string& pngPath)
{
    char id[32];
    // The window id goes to import in hex, e.g. 4194305 becomes "0x400001".
    std::snprintf(id, sizeof(id), "0x%lx", window);
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        setenv("DISPLAY", displayName.c_str(), 1);
        execlp("import", "import", "-display", displayName.c_str(), "-window", id, pngPath.c_str(),
               static_cast<char*>(nullptr));
        // Reached only when exec failed; _exit ends the forked child without running the test
        // program's exit handlers, and the parent sees status 127 and throws.
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal also counts as a failure, not only a nonzero exit code.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("import failed for window " + std::string(id));
}

} // namespace hzhost
