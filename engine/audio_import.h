// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio.h"

namespace ensemble {

// Reads a WAV or MP3 song (the kind decided by its first twelve bytes).
// Throws std::runtime_error with a Spanish message on any refusal. Polls
// `cancel` (null: never cancelled) often enough to leave within a fraction
// of a second once it is raised.
Audio loadAudioFile(const std::string& path, const std::atomic<bool>* cancel = nullptr);

// Decodes a whole MP3 file held in memory at its own rate.
Audio decodeMp3(const std::vector<uint8_t>& bytes, const std::atomic<bool>* cancel = nullptr);
Audio decodeMp3(const uint8_t* bytes, size_t size, const std::atomic<bool>* cancel = nullptr);

} // namespace ensemble
