// SPDX-License-Identifier: GPL-3.0-or-later
// One generation: selection, rate, stretch, reverse, colour, adapted version,
// cuts, then the proposals and the common level. The set is built privately
// and only returned whole; any failure destroys what was made.
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include "engine/cancel.h"
#include "engine/colour.h"
#include "engine/cut_boundaries.h"
#include "engine/end_fades.h"
#include "engine/generated_set.h"
#include "engine/pads.h"
#include "engine/proposals.h"
#include "engine/selection.h"
#include "engine/stretch.h"

namespace ensemble {

namespace {

constexpr uint32_t kMaxRate = 48000;

void reverseFrames(Audio& clip)
{
    const size_t frames = clip.frames();
    for (size_t a = 0, b = frames; a + 1 < b; ++a) {
        --b;
        std::swap(clip.samples[2 * a], clip.samples[2 * b]);
        std::swap(clip.samples[2 * a + 1], clip.samples[2 * b + 1]);
    }
}

} // namespace

GeneratedSet generateSet(const Audio& song, const ParamSnapshot& params,
                         const std::atomic<bool>* cancel, std::atomic<float>* progress)
{
    throwIfCancelled(cancel);

    Audio clip = extractSelection(song, params);
    if (clip.sampleRate > kMaxRate)
        clip = resampleStereo(clip, kMaxRate);

    const double ratio = static_cast<double>(params.source_bpm / params.tempo);
    clip = stretchAndTranspose(std::move(clip), ratio, params.pitch, cancel);

    const uint64_t frames = clip.frames();
    const uint32_t rate = clip.sampleRate;
    if (frames > static_cast<uint32_t>(64u * rate))
        throw std::runtime_error("El resultado supera 64 segundos.");

    if (params.reverse > 0.5f && frames >= 2)
        reverseFrames(clip);
    applyColour(clip, params.tone);

    const uint64_t fadeFrames = fadeFrameCount(params.fade, rate);
    GeneratedSet set;
    const int32_t slices = static_cast<int32_t>(params.slices);
    const uint32_t n = 4u << std::clamp(slices, 0, 2);
    set.pads = cutPads(clip, cutBoundaries(clip, n), fadeFrames, cancel);

    // The cuts are taken from the clip without end fades; then the clip itself
    // (not a copy) becomes the adapted version and gets them.
    set.variants[0] = std::move(clip);
    applyEndFades(set.variants[0], fadeFrames);

    addProposals(set, params, cancel, [progress](float percent) {
        if (progress != nullptr)
            progress->store(percent);
    });
    checkAndLimitLevel(set);
    return set;
}

} // namespace ensemble
