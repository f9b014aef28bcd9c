// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/audio.h"
#include "engine/param_snapshot.h"

namespace ensemble {

// One generation's results; never modified once returned.
struct GeneratedSet {
    std::array<Audio, 4> variants;                  // 0 adapted version, 1..3 proposals
    std::vector<Audio> pads;                        // 4, 8 or 16 cuts in time order
    std::array<std::vector<uint32_t>, 4> orders;    // orders[i][k]: pad used for slot k of proposal i
};

// Builds the adapted version, the cuts and the three proposals.
// cancel and progress may be null. Throws std::runtime_error (Spanish message).
GeneratedSet generateSet(const Audio& song, const ParamSnapshot& params,
                         const std::atomic<bool>* cancel, std::atomic<float>* progress);

} // namespace ensemble
