// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "engine/audio.h"

namespace ensemble {

// Tone control around a one-pole low-pass at 1800 Hz, per channel, in place.
// tonePercent < 0 blends towards the low-passed signal (-100: low-pass alone);
// tonePercent > 0 adds up to half of the part above 1800 Hz; 0 changes nothing.
void applyColour(Audio& clip, float tonePercent);

} // namespace ensemble
