// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/audio.h"

namespace ensemble {

// 49-tap windowed-sinc resampling of stereo audio to newRate.
Audio resampleStereo(const Audio& audio, uint32_t newRate);

// Result has llround(frames * ratio) frames at the input's rate, transposed by
// semitones, aligned with the input's start. Polls cancel (may be null).
// The second form hands back the input itself, not a copy, when ratio 1 and 0
// semitones leave it unchanged.
Audio stretchAndTranspose(const Audio& audio, double ratio, float semitones, const std::atomic<bool>* cancel);
Audio stretchAndTranspose(Audio&& audio, double ratio, float semitones, const std::atomic<bool>* cancel);

// How stretchAndTranspose drives Rubber Band (RubberBandStretcher options, the
// pitch scale it passes for `semitones`, the block size of study and process),
// for a benchmark's bare stretch with the very same setup.
struct StretchSetup {
    int options;
    double pitchScale;
    size_t blockFrames;
};
StretchSetup stretchSetup(float semitones);

} // namespace ensemble
