// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>

#include "DistrhoPlugin.hpp"

START_NAMESPACE_DISTRHO

// One pad voice of playback; the defaults are those of a free voice.
struct Voice {
    int32_t padIndex = -1;     // cut this voice plays; -1 = free
    double readPosition = 0.0; // in frames of the cut
    float velocity = 0.0f;     // 0 to 1
    float envelope = 1.0f;     // 1 while held, falls to 0 while releasing
    bool releasing = false;
};

END_NAMESPACE_DISTRHO
