#include "window_size.h"

namespace hzui {

WindowSize minimumWindowSize(double scaleFactor)
{
    return {static_cast<uint32_t>(720.0 * scaleFactor),
            static_cast<uint32_t>(547.0 * scaleFactor)};
}

} // namespace hzui
