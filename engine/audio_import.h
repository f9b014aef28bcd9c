// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio.h"

namespace ensemble {

// Reads a WAV or MP3 song (the kind decided by its first twelve bytes).
// Throws std::runtime_error with a Spanish message on any refusal.
Audio loadAudioFile(const std::string& path);

// Decodes a whole MP3 file held in memory at its own rate.
Audio decodeMp3(const std::vector<uint8_t>& bytes);
Audio decodeMp3(const uint8_t* bytes, size_t size);

} // namespace ensemble
