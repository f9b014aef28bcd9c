// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of the processing call: the selected variant looping and all sixteen
// pad voices sounding, at 48 kHz, in blocks of 64 and of 512 frames.
// Prints audio seconds rendered per second of processor time (higher is better).
#include <time.h>

#include <cstdio>
#include <vector>

#include "playback_rig.h"
#include "synthetic_set.h"

namespace {

using namespace realtime_test;
using namespace DISTRHO;

constexpr double kRate = 48000.0;
constexpr double kAudioSeconds = 8.0;

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void measure(uint32_t blockFrames)
{
    PlaybackRig rig(kRate);
    // Variants of 8 s, sixteen cuts of 10 s: every voice sounds for the whole run.
    rig.publishGenerated(makeSet({ 384000, 48000, 16, 480000, 48000 }));
    rig.set(kParamLoop, 1.0f);
    rig.set(kParamPlay, 1.0f);

    std::vector<MidiEvent> notes;
    for (uint8_t k = 0; k < 16; ++k)
        notes.push_back(midi(0, 0x90, static_cast<uint8_t>(36 + k), 100));

    // Warm up: the voices start, the fade-in completes.
    rig.process(blockFrames, notes.data(), static_cast<uint32_t>(notes.size()));
    for (int i = 0; i < 8; ++i)
        rig.process(blockFrames);

    const auto blocks = static_cast<uint32_t>(kAudioSeconds * kRate / blockFrames);
    const double start = threadCpuSeconds();
    for (uint32_t i = 0; i < blocks; ++i)
        rig.process(blockFrames);
    const double cpu = threadCpuSeconds() - start;

    const double audio = static_cast<double>(blocks) * blockFrames / kRate;
    std::printf("run, 48 kHz, variant + 16 voices, %3u-frame blocks: %8.1f audio s per CPU s (%.2f us per block)\n",
                blockFrames, audio / cpu, cpu / blocks * 1e6);
}

} // namespace

int main()
{
    measure(64);
    measure(512);
    return 0;
}
