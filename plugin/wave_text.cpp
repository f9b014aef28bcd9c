// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugin/wave_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <locale>
#include <sstream>

namespace hzplugin {

std::string buildWaveText(const ensemble::Audio& audio)
{
    std::ostringstream text;
    // The classic locale makes the decimal separator a point whatever the global locale, so the
    // editor can parse the numbers the same way everywhere.
    text.imbue(std::locale::classic());

    const uint64_t frames = audio.frames();
    const float* samples = audio.samples.data();
    for (uint64_t bucket = 0; bucket < kWaveBuckets; ++bucket)
    {
        // Bounds in 64-bit integers: frames * 400 does not overflow.
        const uint64_t first = bucket * frames / kWaveBuckets;
        // Example with 1000 frames: bucket 0 covers frames 0 to 1 and bucket 1 covers frames 2 to
        // 4. With fewer than 400 frames some buckets have first equal to last and stay 0.
        const uint64_t last = (bucket + 1) * frames / kWaveBuckets;
        float peak = 0.0f;
        for (uint64_t i = first; i < last; ++i)
            peak = std::max(peak, std::max(std::fabs(samples[2 * i]), std::fabs(samples[2 * i + 1])));
        text << std::min(1.0f, peak) << ' ';
    }
    return text.str();
}

} // namespace hzplugin
