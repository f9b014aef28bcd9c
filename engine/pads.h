// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/audio.h"

namespace ensemble {

// Pad j = the clip's frames bounds[j] to bounds[j + 1] - 1 with its own end
// fades. Polls cancel before each pad; afterPad(j), when set, runs once pad j
// is complete (lets tests act between two pads).
std::vector<Audio> cutPads(const Audio& clip, const std::vector<uint64_t>& bounds, uint64_t fadeFrames,
                           const std::atomic<bool>* cancel,
                           const std::function<void(size_t)>& afterPad = {});

} // namespace ensemble
