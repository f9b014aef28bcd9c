// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

#include "engine/audio.h"

namespace ensemble {

// Writes audio * gain as a 24-bit stereo WAV, through a temporary file that
// replaces the target only when complete. Throws std::runtime_error (Spanish).
void writeWav24(const std::string& path, const Audio& audio, float gain);

} // namespace ensemble
