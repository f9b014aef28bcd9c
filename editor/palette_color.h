/*
 * Converts a palette entry into a DGL colour with the same components.
 */
#pragma once

#include "Color.hpp"
#include "palette.h"

namespace hzui {

inline DGL_NAMESPACE::Color toColor(const Rgb& rgb)
{
    return DGL_NAMESPACE::Color(rgb.red, rgb.green, rgb.blue);
}

} // namespace hzui
