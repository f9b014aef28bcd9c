// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/end_fades.h"

#include <algorithm>

namespace ensemble {

uint64_t fadeFrameCount(float fadeMs, uint32_t rate)
{
    // At 10 ms and 44100 Hz this gives 441 frames.
    return static_cast<uint64_t>(static_cast<double>(rate) * (static_cast<double>(fadeMs) * 0.001));
}

void applyEndFades(Audio& audio, uint64_t fadeFrames)
{
    const uint64_t frames = audio.frames();
    // The cap at half the clip keeps the fade-in and fade-out from overlapping; a one-frame clip
    // or a zero count leaves the audio unchanged.
    const uint64_t fadeLength = std::min(frames / 2, fadeFrames);
    if (fadeLength == 0)
        return;
    const float lengthF = static_cast<float>(fadeLength);
    float* s = audio.samples.data();
    for (uint64_t i = 0; i < fadeLength; ++i) {
        // Gain in single precision: frame i gets exactly i / L.
        const float g = static_cast<float>(i) / lengthF;
        // tail mirrors i from the end, so the last frame gets the same gain as the first.
        const uint64_t tail = frames - 1 - i;
        s[2 * i] *= g;
        s[2 * i + 1] *= g;
        s[2 * tail] *= g;
        s[2 * tail + 1] *= g;
    }
}

} // namespace ensemble
