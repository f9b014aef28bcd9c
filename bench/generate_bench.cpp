// SPDX-License-Identifier: GPL-3.0-or-later
// Times one generation of a 32-second 48 kHz stereo fragment with 16 cuts,
// without and with stretching and transposition, and prints peak memory.
//
// The stretched generation is also timed beside its reference in the same
// run (median of paired runs, order alternating): a bare Rubber Band stretch
// of the same clip with the same options, ratio, pitch scale and block size,
// from ready-made channel buffers into output buffers allocated (and touched)
// before the timing starts.
#include <sys/resource.h>

#include <rubberband/RubberBandStretcher.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "bench/bench_util.h"
#include "engine/generated_set.h"
#include "engine/selection.h"
#include "engine/stretch.h"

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

// The reference: Rubber Band alone, as the engine sets it up, on channel
// buffers prepared beforehand; the output goes into buffers allocated once.
size_t bareStretch(const std::vector<float>& left, const std::vector<float>& right, uint32_t rate, double ratio,
                   float semitones, std::vector<float>& outLeft, std::vector<float>& outRight)
{
    using RubberBand::RubberBandStretcher;
    const ensemble::StretchSetup setup = ensemble::stretchSetup(semitones);
    const size_t frames = left.size();
    RubberBandStretcher stretcher(rate, 2, setup.options, ratio, setup.pitchScale);
    stretcher.setExpectedInputDuration(frames);
    stretcher.setMaxProcessSize(setup.blockFrames);
    for (size_t p = 0; p < frames; p += setup.blockFrames) {
        const size_t count = std::min(setup.blockFrames, frames - p);
        const float* const block[2] = {left.data() + p, right.data() + p};
        stretcher.study(block, count, p + count == frames);
    }
    size_t have = 0;
    for (size_t p = 0; p < frames; p += setup.blockFrames) {
        const size_t count = std::min(setup.blockFrames, frames - p);
        const float* const block[2] = {left.data() + p, right.data() + p};
        stretcher.process(block, count, p + count == frames);
        for (int avail = stretcher.available(); avail > 0; avail = stretcher.available()) {
            const size_t n = std::min(static_cast<size_t>(avail), outLeft.size() - have);
            float* const dest[2] = {outLeft.data() + have, outRight.data() + have};
            have += stretcher.retrieve(dest, n);
            if (n == 0)
                break;
        }
    }
    return have;
}

} // namespace

int main(int argc, char** argv)
{
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const ensemble::Audio song = musicLike(48000, 33.0);
    std::printf("fragment: 32 s, 48000 Hz stereo, 16 cuts; peak memory before: %ld KiB\n", peakMemoryKiB());

    struct Run { const char* name; float sourceBpm, tempo, pitch; };
    auto paramsFor = [](const Run& run) {
        ensemble::ParamSnapshot p;
        p.start = 0.5f;
        p.end = 32.5f;
        p.slices = 2.0f;
        p.source_bpm = run.sourceBpm;
        p.tempo = run.tempo;
        p.pitch = run.pitch;
        return p;
    };
    const Run plain{"ratio 1, 0 semitones", 100.0f, 100.0f, 0.0f};
    const Run stretched{"ratio 1.25, +3 semitones", 125.0f, 100.0f, 3.0f};
    for (const Run& run : {plain, stretched}) {
        const ensemble::ParamSnapshot p = paramsFor(run);
        std::atomic<bool> cancel{false};
        std::atomic<float> progress{0.0f};
        const auto t0 = std::chrono::steady_clock::now();
        const ensemble::GeneratedSet set = ensemble::generateSet(song, p, &cancel, &progress);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("%-26s %7.3f s  (%zu frames out, %zu pads)  peak memory so far: %ld KiB\n", run.name, seconds,
                    set.variants[0].frames(), set.pads.size(), peakMemoryKiB());
    }

    // Paired: the stretched generation against the bare stretch of its clip.
    const ensemble::ParamSnapshot p = paramsFor(stretched);
    const ensemble::Audio clip = ensemble::extractSelection(song, p);
    const double ratio = static_cast<double>(p.source_bpm / p.tempo);
    std::vector<float> left(clip.frames()), right(clip.frames());
    for (size_t i = 0; i < clip.frames(); ++i) {
        left[i] = clip.samples[2 * i];
        right[i] = clip.samples[2 * i + 1];
    }
    const size_t outFrames = static_cast<size_t>(std::llround(static_cast<double>(clip.frames()) * ratio));
    size_t generated = 0, stretchedFrames = 0;
    // Allocated and touched once, outside the timing: the reference is the stretch alone.
    std::vector<float> outLeft(outFrames + 4096), outRight(outFrames + 4096);
    const hzbench::Paired g = hzbench::pairedRuns(
        pairs,
        [&] {
            std::atomic<bool> cancel{false};
            std::atomic<float> progress{0.0f};
            generated = ensemble::generateSet(song, p, &cancel, &progress).variants[0].frames();
        },
        [&] {
            stretchedFrames = bareStretch(left, right, clip.sampleRate, ratio, p.pitch, outLeft, outRight);
        });
    std::printf("median of %d paired runs (order alternating); ratio = median of per-pair ratios\n", pairs);
    std::printf("clip: %zu frames in, %zu out (bare stretch gave %zu)\n", clip.frames(), generated, stretchedFrames);
    hzbench::printPaired("  generation, ratio 1.25, +3 st", g, "reference: bare Rubber Band stretch", 1.10);
    return 0;
}
