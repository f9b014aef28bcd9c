// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>

#include "engine/audio.h"

namespace ensemble {

// Frames of one end fade: rate * (fadeMs * 0.001) in double, truncated.
uint64_t fadeFrameCount(float fadeMs, uint32_t rate);

// Linear fade-in over the first L frames and fade-out over the last L, with
// L = min(frames / 2, fadeFrames); the first and the last frame become 0.
void applyEndFades(Audio& audio, uint64_t fadeFrames);

} // namespace ensemble
