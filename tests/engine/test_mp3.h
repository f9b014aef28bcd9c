// SPDX-License-Identifier: GPL-3.0-or-later
// MP3 fixtures encoded at test time with the lame command-line encoder from
// generated 16-bit PCM, so no audio file is kept in the tree.
#pragma once
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/engine/test_files.h"

namespace hztest {

struct Mp3Recipe {
    unsigned rate = 44100;
    unsigned channels = 2;
    size_t frames = 44100;
    unsigned kbps = 128;
    bool silent = false;
    std::string extra; // further lame options
};

// Writes the raw PCM (a tone, a different pitch on the right) and encodes
// it with lame into `mp3Path`. The encoder writes a LAME info frame, so a
// gapless decoder gives back exactly `frames` frames.
inline void makeMp3(const TempDir& dir, const std::string& mp3Path, const Mp3Recipe& s) {
    Bytes pcm;
    pcm.reserve(s.frames * s.channels * 2);
    for (size_t i = 0; i < s.frames; ++i) {
        for (unsigned c = 0; c < s.channels; ++c) {
            const double hz = c == 0 ? 440.0 : 660.0;
            const double v = s.silent ? 0.0 : 12000.0 * std::sin(2.0 * 3.141592653589793 * hz * double(i) / s.rate);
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

} // namespace hztest
