// SPDX-License-Identifier: GPL-3.0-or-later
// Import and export timings: a 10-minute 44.1 kHz stereo song as MP3 and as
// 24-bit WAV, and a 64-second 48 kHz export. The MP3 is made with the lame
// command-line encoder; its encoding time is not measured.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/audio_import.h"
#include "engine/wav_writer.h"

namespace {

using Clock = std::chrono::steady_clock;

// A tone with a little noise, so the encoder has real work.
ensemble::Audio makeSong(uint32_t rate, size_t frames) {
    ensemble::Audio a;
    a.sampleRate = rate;
    a.samples.resize(frames * 2);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        a.samples[2 * i] = float(0.4 * std::sin(2 * 3.141592653589793 * 220.0 * t)) + noise(rng);
        a.samples[2 * i + 1] = float(0.4 * std::sin(2 * 3.141592653589793 * 330.0 * t)) + noise(rng);
    }
    return a;
}

void writeRaw16(const std::string& path, const ensemble::Audio& a) {
    std::vector<int16_t> pcm(a.samples.size());
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<int16_t>(std::lround(a.samples[i] * 32767.0f));
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(pcm.data()), static_cast<std::streamsize>(pcm.size() * 2));
}

template <class F>
double bestOfMs(int runs, F body) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        body();
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return best;
}

} // namespace

int main() {
    std::string folder = (std::filesystem::temp_directory_path() / "hz-bench-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr)
        return 1;
    const std::string raw = folder + "/song.raw", mp3 = folder + "/song.mp3", wav = folder + "/song.wav",
                      out = folder + "/export.wav";
    int rc = 0;
    try {
        const double songSeconds = 600.0;
        const ensemble::Audio song = makeSong(44100, 44100 * 600);
        writeRaw16(raw, song);
        const std::string cmd = "lame --quiet -r --bitwidth 16 --signed --little-endian -s 44.1 -m j -b 192 '" +
                                raw + "' '" + mp3 + "' 2>/dev/null";
        if (std::system(cmd.c_str()) != 0)
            throw std::runtime_error("lame failed");
        std::filesystem::remove(raw);
        ensemble::writeWav24(wav, song, 1.0f);

        size_t frames = 0;
        const double mp3Ms = bestOfMs(3, [&] { frames = ensemble::loadAudioFile(mp3).frames(); });
        std::printf("load 10-min 44.1 kHz stereo MP3 (192 kbps, %.1f MB): %8.1f ms  (%.0fx real time, %zu frames)\n",
                    double(std::filesystem::file_size(mp3)) / 1e6, mp3Ms, songSeconds * 1000.0 / mp3Ms, frames);
        const double wavMs = bestOfMs(3, [&] { frames = ensemble::loadAudioFile(wav).frames(); });
        std::printf("load 10-min 44.1 kHz stereo 24-bit WAV (%.1f MB):  %8.1f ms  (%.0fx real time, %zu frames)\n",
                    double(std::filesystem::file_size(wav)) / 1e6, wavMs, songSeconds * 1000.0 / wavMs, frames);

        const ensemble::Audio take = makeSong(48000, 48000 * 64);
        const double writeMs = bestOfMs(5, [&] { ensemble::writeWav24(out, take, 0.5f); });
        std::printf("write 64-s 48 kHz stereo 24-bit export (%.1f MB):    %8.1f ms  (%.1f MB/s, includes fsync)\n",
                    double(std::filesystem::file_size(out)) / 1e6, writeMs,
                    double(std::filesystem::file_size(out)) / 1e6 / (writeMs / 1000.0));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench failed: %s\n", e.what());
        rc = 1;
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return rc;
}
