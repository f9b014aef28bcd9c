// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/colour.h"

#include <cmath>

namespace ensemble {

void applyColour(Audio& clip, float tonePercent)
{
    const float d = tonePercent * 0.01f;
    // a is exp(-2π·1800/rate); at 44100 Hz it is about 0.774, so each step moves the state about
    // 23% of the way towards the input.
    const double a = std::exp(-11309.733552923255 / static_cast<double>(clip.sampleRate));
    const double oneMinusA = 1.0 - a;
    // Each channel has its own filter state, starting at zero for every call.
    double state[2] = {0.0, 0.0};
    const size_t frames = clip.frames();
    for (size_t f = 0; f < frames; ++f) {
        for (size_t c = 0; c < 2; ++c) {
            float& sample = clip.samples[2 * f + c];
            const double x = static_cast<double>(sample);
            double& s = state[c];
            s = (x - s) * oneMinusA + s;
            double y;
            // At -50 the output is half the low-passed signal and half the dry one.
            if (d < 0.0f)
                y = s * static_cast<double>(-d) + static_cast<double>(sample * (1.0f + d));
            else
                y = (x - s) * (static_cast<double>(d) * 0.5) + x;
            sample = static_cast<float>(y);
        }
    }
}

} // namespace ensemble
