// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/pads.h"

#include "engine/cancel.h"
#include "engine/end_fades.h"

namespace ensemble {

std::vector<Audio> cutPads(const Audio& clip, const std::vector<uint64_t>& bounds, uint64_t fadeFrames,
                           const std::atomic<bool>* cancel, const std::function<void(size_t)>& afterPad)
{
    // Bounds hold one entry more than there are pads, since each pad runs from one bound to the
    // next.
    const size_t n = bounds.size() - 1;
    std::vector<Audio> pads(n);
    for (size_t j = 0; j < n; ++j) {
        throwIfCancelled(cancel);
        Audio& pad = pads[j];
        pad.sampleRate = clip.sampleRate;
        // Samples are stored two per frame, so frame bounds are doubled: bounds 4 and 10 copy
        // samples 8 to 19.
        pad.samples.assign(clip.samples.begin() + static_cast<std::ptrdiff_t>(2 * bounds[j]),
                           clip.samples.begin() + static_cast<std::ptrdiff_t>(2 * bounds[j + 1]));
        // Fading each pad on its own lets it start and end quietly.
        applyEndFades(pad, fadeFrames);
        if (afterPad)
            afterPad(j);
    }
    return pads;
}

} // namespace ensemble
