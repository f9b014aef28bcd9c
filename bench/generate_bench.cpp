// SPDX-License-Identifier: GPL-3.0-or-later
// Times one generation of a 32-second 48 kHz stereo fragment with 16 cuts,
// without and with stretching and transposition, and prints peak memory.
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>

#include "engine/generated_set.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Something music-like: a kick and a hi-hat on a 120 BPM grid, a bass line
// and a chord, slightly different per channel.
ensemble::Audio musicLike(uint32_t rate, double seconds)
{
    ensemble::Audio a;
    a.sampleRate = rate;
    const size_t frames = static_cast<size_t>(seconds * rate);
    a.samples.resize(2 * frames);
    std::mt19937 noise(7);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    const double beat = 0.5;
    const double bassNotes[] = {55.0, 55.0, 65.41, 49.0};
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double inBeat = std::fmod(t, beat);
        const double inHalf = std::fmod(t, beat / 2);
        const double kick = std::exp(-inBeat * 30.0) * std::sin(2 * kPi * (50.0 + 100.0 * std::exp(-inBeat * 40.0)) * inBeat);
        const double hat = std::exp(-inHalf * 200.0) * static_cast<double>(uniform(noise));
        const double bass = 0.3 * std::sin(2 * kPi * bassNotes[static_cast<size_t>(t / 2.0) % 4] * t);
        const double chord = 0.1 * (std::sin(2 * kPi * 261.63 * t) + std::sin(2 * kPi * 329.63 * t) + std::sin(2 * kPi * 392.0 * t));
        a.samples[2 * i] = static_cast<float>(0.6 * kick + 0.2 * hat + bass + chord);
        a.samples[2 * i + 1] = static_cast<float>(0.6 * kick + 0.15 * hat + bass + 0.8 * chord);
    }
    return a;
}

long peakMemoryKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main()
{
    const ensemble::Audio song = musicLike(48000, 33.0);
    std::printf("fragment: 32 s, 48000 Hz stereo, 16 cuts; peak memory before: %ld KiB\n", peakMemoryKiB());

    struct Run { const char* name; float sourceBpm, tempo, pitch; };
    for (const Run& run : {Run{"ratio 1, 0 semitones", 100.0f, 100.0f, 0.0f},
                           Run{"ratio 1.25, +3 semitones", 125.0f, 100.0f, 3.0f}}) {
        ensemble::ParamSnapshot p;
        p.start = 0.5f;
        p.end = 32.5f;
        p.slices = 2.0f;
        p.source_bpm = run.sourceBpm;
        p.tempo = run.tempo;
        p.pitch = run.pitch;
        std::atomic<bool> cancel{false};
        std::atomic<float> progress{0.0f};
        const auto t0 = std::chrono::steady_clock::now();
        const ensemble::GeneratedSet set = ensemble::generateSet(song, p, &cancel, &progress);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("%-26s %7.3f s  (%zu frames out, %zu pads)  peak memory so far: %ld KiB\n", run.name, seconds,
                    set.variants[0].frames(), set.pads.size(), peakMemoryKiB());
    }
    return 0;
}
