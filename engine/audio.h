// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ensemble {

// Stereo audio: two interleaved channels (L0, R0, L1, R1, ...), full scale 1.0.
// A mono source is stored with both channels equal.
struct Audio {
    uint32_t sampleRate = 44100;
    std::vector<float> samples;

    size_t frames() const { return samples.size() / 2; }
};

} // namespace ensemble
