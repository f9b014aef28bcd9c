// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace ensemble {

// The 23 parameter values one job runs with, in parameter index order
// (member i holds parameter i). Defaults are the parameter defaults.
struct ParamSnapshot {
    float start = 0.0f;        // 0  seconds
    float end = 8.0f;          // 1  seconds
    float source_bpm = 100.0f; // 2  BPM
    float tempo = 100.0f;      // 3  BPM
    float pitch = 0.0f;        // 4  semitones
    float slices = 1.0f;       // 5  0..2 -> 4, 8, 16 cuts
    float mode = 0.0f;         // 6
    float variation = 0.0f;    // 7  0..3
    float seed = 1.0f;         // 8
    float fade = 5.0f;         // 9  ms
    float length = 100.0f;     // 10 percent
    float reverse = 0.0f;      // 11
    float tone = 0.0f;         // 12 percent, -100..100
    float output = -12.0f;     // 13 dB
    float play = 0.0f;         // 14
    float loop = 1.0f;         // 15
    float gate = 0.0f;         // 16
    float bypass = 0.0f;       // 17
    float position = 0.0f;     // 18
    float status = 0.0f;       // 19
    float progress = 0.0f;     // 20
    float duration = 0.0f;     // 21
    float dirty = 1.0f;        // 22
};

static_assert(sizeof(ParamSnapshot) == 23 * sizeof(float), "one float per parameter, no padding");

} // namespace ensemble
