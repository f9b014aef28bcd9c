// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <vector>

#include "engine/audio.h"

namespace ensemble {

// n + 1 frame positions b[0] = 0 < b[1] < ... < b[n] = frames: the equal-length
// grid, each inner point moved to the strongest attack within a quarter of a
// cut around it (or left on the grid when there is none).
std::vector<uint64_t> cutBoundaries(const Audio& clip, uint32_t n);

} // namespace ensemble
