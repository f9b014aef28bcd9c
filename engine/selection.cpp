// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/selection.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace ensemble {

namespace {

// Seconds to a frame position: the product is formed in single precision and
// truncated, so positions far into a long song follow float rounding.
uint64_t secondsToFrame(float seconds, float rateF)
{
    const float s = std::isnan(seconds) ? 0.0f : std::max(seconds, 0.0f);
    return static_cast<uint64_t>(s * rateF);
}

} // namespace

Audio extractSelection(const Audio& song, const ParamSnapshot& params)
{
    const float rateF = static_cast<float>(song.sampleRate);
    const uint64_t songFrames = song.frames();
    const uint64_t startFrame = secondsToFrame(params.start, rateF);
    const uint64_t endFrame = std::min<uint64_t>(secondsToFrame(params.end, rateF), songFrames);

    if (endFrame <= startFrame || endFrame - startFrame < song.sampleRate / 4)
        throw std::runtime_error("Selecciona al menos 0.25 segundos.");
    if (endFrame - startFrame > uint64_t{song.sampleRate} * 32)
        throw std::runtime_error("Selecciona un fragmento de hasta 32 segundos.");

    Audio out;
    out.sampleRate = song.sampleRate;
    out.samples.assign(song.samples.begin() + static_cast<std::ptrdiff_t>(2 * startFrame),
                       song.samples.begin() + static_cast<std::ptrdiff_t>(2 * endFrame));
    return out;
}

} // namespace ensemble
