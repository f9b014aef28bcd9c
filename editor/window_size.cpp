/*
 * Scales the fixed window sizes by the display factor.
 */
#include "window_size.h"

namespace hzui {

WindowSize initialWindowSize(double scaleFactor)
{
    return {static_cast<uint32_t>(kInitialWindowWidth * scaleFactor),
            static_cast<uint32_t>(kInitialWindowHeight * scaleFactor)};
}

WindowSize minimumWindowSize(double scaleFactor)
{
    // At scale 1.5, 547 gives 820.5, which is stored as 820.
    return {static_cast<uint32_t>(720.0 * scaleFactor),
            static_cast<uint32_t>(547.0 * scaleFactor)};
}

} // namespace hzui
