// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the WAV files the plug-in writes (PCM 16/24/32 bits or 32-bit float),
// so tests can compare exported material with what the host hears.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hzhost {

struct WavData {
    uint32_t sampleRate = 0;
    uint16_t channels = 0;
    uint16_t bitsPerSample = 0;
    uint16_t format = 0; // 1 PCM, 3 float
    std::vector<float> samples; // interleaved, -1..1

    size_t frames() const { return channels != 0 ? samples.size() / channels : 0; }
};

// Throws std::runtime_error for a file that is missing or not such a WAV.
WavData readWav(const std::string& path);

} // namespace hzhost
