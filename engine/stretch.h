// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <atomic>
#include <cstdint>

#include "engine/audio.h"

namespace ensemble {

// 49-tap windowed-sinc resampling of stereo audio to newRate.
Audio resampleStereo(const Audio& audio, uint32_t newRate);

// Result has llround(frames * ratio) frames at the input's rate, transposed by
// semitones, aligned with the input's start. Polls cancel (may be null).
Audio stretchAndTranspose(const Audio& audio, double ratio, float semitones, const std::atomic<bool>* cancel);

} // namespace ensemble
