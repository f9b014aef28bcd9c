// SPDX-License-Identifier: GPL-3.0-or-later
// Small synthetic signals for the engine tests.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/audio.h"

namespace hztest {

// Stereo samples are interleaved: index 2k is the left channel and 2k + 1 the right channel of
// frame k. The vector therefore holds 2 * frames floats, all set to value.
inline ensemble::Audio makeAudio(uint32_t rate, size_t frames, float value = 0.0f)
{
    ensemble::Audio a;
    a.sampleRate = rate;
    a.samples.assign(2 * frames, value);
    return a;
}

// frame must be below the frame count, because the indexing is unchecked.
inline void setFrame(ensemble::Audio& a, size_t frame, float left, float right)
{
    a.samples[2 * frame] = left;
    a.samples[2 * frame + 1] = right;
}

// Short bursts (1 ms of a decaying 3 kHz tone) every periodFrames, from firstFrame on.
inline ensemble::Audio clickTrack(uint32_t rate, size_t frames, size_t periodFrames, size_t firstFrame = 0)
{
    ensemble::Audio a = makeAudio(rate, frames);
    // One millisecond of frames: 48 at 48 kHz, and 44 at 44.1 kHz because of integer division.
    const size_t burst = rate / 1000;
    for (size_t start = firstFrame; start < frames; start += periodFrames) {
        // A burst that would run past the end of the audio is cut short.
        for (size_t i = 0; i < burst && start + i < frames; ++i) {
            const double t = static_cast<double>(i) / rate;
            // exp(-5000 t) falls to about 0.7% after 1 ms, so each burst has nearly died away when
            // it ends.
            const float v = static_cast<float>(std::exp(-5000.0 * t) * std::cos(2.0 * 3.141592653589793 * 3000.0 * t));
            setFrame(a, start + i, v, v);
        }
    }
    return a;
}

inline ensemble::Audio sine(uint32_t rate, size_t frames, double hz, float amplitude)
{
    ensemble::Audio a = makeAudio(rate, frames);
    for (size_t i = 0; i < frames; ++i) {
        const float v = amplitude * static_cast<float>(std::sin(2.0 * 3.141592653589793 * hz * static_cast<double>(i) / rate));
        setFrame(a, i, v, v);
    }
    return a;
}

// Largest absolute left sample in frames [from, to).
inline float peakLeft(const ensemble::Audio& a, size_t from, size_t to)
{
    float peak = 0.0f;
    // Stops at the end of the audio even when to is larger, and returns 0 for an empty range.
    for (size_t i = from; i < to && i < a.frames(); ++i)
        peak = std::fmax(peak, std::fabs(a.samples[2 * i]));
    return peak;
}

} // namespace hztest
