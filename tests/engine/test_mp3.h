// SPDX-License-Identifier: GPL-3.0-or-later
// MP3 fixtures encoded at test time with the lame command-line encoder from
// generated 16-bit PCM, so no audio file is kept in the tree.
#pragma once
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <algorithm>

#include "tests/engine/test_files.h"

namespace hztest {

enum class Mp3Signal { tone, silence, song };

struct Mp3Recipe {
    unsigned rate = 44100;
    unsigned channels = 2;
    size_t frames = 44100;
    unsigned kbps = 128;
    bool silent = false;
    std::string extra; // further lame options
    Mp3Signal signal = Mp3Signal::tone; // `silent` also makes silence
};

// One sample of a signal with a song's wide spectrum: a chord of rich tones
// that changes every half second, a low thump on every beat and bursts of
// noise between, so the encoder spends its bit reservoir unevenly as it does
// on real music.
inline double songSample(size_t i, unsigned channel, unsigned rate, uint32_t& noise) {
    const double pi = 3.141592653589793;
    const double t = double(i) / rate;
    const size_t chord = static_cast<size_t>(t * 2.0);
    static const double roots[4] = {110.0, 146.83, 130.81, 98.0};
    double v = 0.0;
    for (double ratio : {1.0, 1.26, 1.5, 2.0}) {
        const double hz = roots[chord % 4] * ratio * (channel == 0 ? 1.0 : 1.003);
        for (int h = 1; h <= 8; ++h)
            v += 0.05 / h * std::sin(2.0 * pi * hz * h * t + h);
    }
    const double beat = std::fmod(t, 0.5);
    v += 0.5 * std::exp(-beat * 30.0) * std::sin(2.0 * pi * (50.0 + 80.0 * std::exp(-beat * 40.0)) * beat);
    noise = noise * 1664525u + 1013904223u;
    const double white = double(noise >> 8) / double(1u << 24) - 0.5;
    v += 0.6 * std::exp(-std::fmod(t + 0.25, 0.5) * 12.0) * white;
    return v * 0.6;
}

// Writes the raw PCM (a tone, a different pitch on the right, or a song's
// signal) and encodes it with lame into `mp3Path`. The encoder writes a LAME
// info frame, so a gapless decoder gives back exactly `frames` frames.
inline void makeMp3(const TempDir& dir, const std::string& mp3Path, const Mp3Recipe& s) {
    Bytes pcm;
    pcm.reserve(s.frames * s.channels * 2);
    uint32_t noise = 12345;
    for (size_t i = 0; i < s.frames; ++i) {
        for (unsigned c = 0; c < s.channels; ++c) {
            const double hz = c == 0 ? 440.0 : 660.0;
            double v = 12000.0 * std::sin(2.0 * 3.141592653589793 * hz * double(i) / s.rate);
            if (s.silent || s.signal == Mp3Signal::silence)
                v = 0.0;
            else if (s.signal == Mp3Signal::song)
                v = 32767.0 * std::max(-1.0, std::min(1.0, songSample(i, c, s.rate, noise)));
            append16(pcm, static_cast<uint32_t>(static_cast<int32_t>(v)) & 0xFFFF);
        }
    }
    const std::string raw = dir.file("pcm.raw");
    writeBytes(raw, pcm);
    char rate[32];
    std::snprintf(rate, sizeof rate, "%g", s.rate / 1000.0);
    const std::string cmd = std::string("lame --quiet -r --bitwidth 16 --signed --little-endian -s ") + rate +
                            " --resample " + rate + (s.channels == 1 ? " -m m" : " -m j") + " -b " +
                            std::to_string(s.kbps) + " " + s.extra + " '" + raw + "' '" + mp3Path +
                            "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0)
        throw std::runtime_error("lame failed: " + cmd);
    std::filesystem::remove(raw);
}

// The bytes of an MP3 made by makeMp3 from `recipe` (in a file of `dir`).
inline Bytes encodeMp3(const TempDir& dir, const Mp3Recipe& recipe) {
    const std::string path = dir.file("take.mp3");
    makeMp3(dir, path, recipe);
    return readBytes(path);
}

// A song-like recording of `seconds` at 44.1 kHz stereo, 128 kbit/s, with or
// without (`lame -t`) an info frame.
inline Bytes encodeSong(const TempDir& dir, double seconds, bool infoFrame = true) {
    Mp3Recipe r;
    r.frames = static_cast<size_t>(seconds * 44100);
    r.signal = Mp3Signal::song;
    r.extra = infoFrame ? "" : "-t";
    return encodeMp3(dir, r);
}

// Where each frame of an MPEG Layer III file made by lame starts (no tags),
// from the sizes its headers give.
inline std::vector<size_t> frameStarts(const Bytes& mp3) {
    static const unsigned kbps[2][15] = {{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
                                         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}};
    static const unsigned rates[3] = {44100, 48000, 32000};
    std::vector<size_t> starts;
    for (size_t pos = 0; pos + 4 <= mp3.size() && mp3[pos] == 0xFF;) {
        starts.push_back(pos);
        const bool mpeg1 = (mp3[pos + 1] & 0x08) != 0;
        const unsigned rate = rates[(mp3[pos + 2] >> 2) & 3] / (mpeg1 ? 1 : 2);
        const unsigned bitrate = kbps[mpeg1 ? 0 : 1][mp3[pos + 2] >> 4] * 1000;
        pos += (mpeg1 ? 144 : 72) * bitrate / rate + ((mp3[pos + 2] >> 1) & 1);
    }
    return starts;
}

} // namespace hztest
