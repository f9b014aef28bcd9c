// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

#include "engine/audio.h"

namespace hzplugin {

constexpr unsigned kWaveBuckets = 400;

// The waveform overview the editor draws: 400 bucket peaks, each min(1, the
// largest |left| or |right| in the bucket), written in the stream's default
// float notation and each followed by one space. An empty bucket is 0.
std::string buildWaveText(const ensemble::Audio& audio);

} // namespace hzplugin
