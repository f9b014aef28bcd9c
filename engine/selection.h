// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <atomic>

#include "engine/audio.h"
#include "engine/param_snapshot.h"

namespace ensemble {

// The marked fragment [start, end) of the song, at the song's rate.
Audio extractSelection(const Audio& song, const ParamSnapshot& params);

// Tempo of a fragment in BPM, neither clamped nor rounded. Polls cancel (may be null).
float estimateBpm(const Audio& fragment, const std::atomic<bool>* cancel);

} // namespace ensemble
