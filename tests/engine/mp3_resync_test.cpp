// SPDX-License-Identifier: GPL-3.0-or-later
// A damaged stretch inside an MP3 file (a zeroed block, as a broken copy
// leaves it, or random bytes): the frames after it are still the song and
// must be imported, not silently dropped at the first stretch longer than
// the decoder's default search, nor refused for a false frame header.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "engine/audio_import.h"
#include "tests/engine/test_files.h"
#include "tests/engine/test_mp3.h"

using namespace hztest;

namespace {

// How many of the blocks of 1152 frames that make up `clean` (whole blocks
// only) appear, in order, somewhere in `a`. Values may differ by one step of
// 16 bits: after frames of another format the decoder's filter state differs
// a little.
size_t cleanBlocksFound(const ensemble::Audio& a, const ensemble::Audio& clean) {
    const size_t block = 1152;
    size_t found = 0;
    size_t from = 0; // where the search for the next block starts in `a`
    for (size_t b = 0; (b + 1) * block <= clean.frames(); ++b) {
        const float* want = clean.samples.data() + 2 * b * block;
        for (size_t at = from; at + block <= a.frames(); ++at) {
            const float* got = a.samples.data() + 2 * at;
            size_t k = 0;
            while (k < 2 * block && std::fabs(got[k] - want[k]) <= 1.0f / 32768.0f)
                ++k;
            if (k == 2 * block) {
                ++found;
                from = at + block;
                break;
            }
        }
    }
    return found;
}

// The damaged stretches tried: short and long, in front and in the middle.
struct Damage {
    const char* where;
    size_t at;
    size_t junk;
};

std::vector<Damage> damageCases(size_t fileSize) {
    return {{"front", 0, 1100}, {"front", 0, 65536}, {"middle", fileSize / 2, 1100}, {"middle", fileSize / 2, 65536}};
}

// `size` bytes from a generator seeded with `seed`.
Bytes randomBytes(size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes bytes(size);
    for (auto& b : bytes)
        b = static_cast<uint8_t>(rng());
    return bytes;
}

// `whole` with `junk` put in at byte `at`.
Bytes withJunk(const Bytes& whole, size_t at, const Bytes& junk) {
    Bytes damaged(whole.begin(), whole.begin() + static_cast<long>(at));
    damaged.insert(damaged.end(), junk.begin(), junk.end());
    damaged.insert(damaged.end(), whole.begin() + static_cast<long>(at), whole.end());
    return damaged;
}

} // namespace

TEST(Mp3Resync, FramesAfterADamagedStretchAreKept) {
    TempDir dir;
    const std::string clean = dir.file("toma.mp3");
    makeMp3(dir, clean, {44100, 2, 44100, 128, false, ""});
    const Bytes whole = readBytes(clean);

    for (const Damage& c : damageCases(whole.size())) {
        SCOPED_TRACE(std::string(c.where) + " " + std::to_string(c.junk));
        const std::string path = dir.file(u8"canción dañada.mp3");
        writeBytes(path, withJunk(whole, c.at, Bytes(c.junk, 0)));

        ensemble::Audio a;
        try {
            a = ensemble::loadAudioFile(path);
        } catch (const std::runtime_error& e) {
            ADD_FAILURE() << "refused: " << e.what();
            continue;
        }
        // At most the frames the damage itself hit (and the bit reservoir
        // they fed) may be lost.
        EXPECT_LE(a.frames(), 44100u);
        EXPECT_GE(a.frames(), 44100u - 3 * 1152u);
        // And the song still sounds at its end.
        double sum = 0;
        const size_t tail = 2 * 4410;
        for (size_t i = a.samples.size() - tail; i < a.samples.size(); ++i)
            sum += double(a.samples[i]) * a.samples[i];
        EXPECT_GT(std::sqrt(sum / double(tail)), 0.1);
    }

    // Junk alone is still no song.
    const std::string onlyJunk = dir.file("ruido.mp3");
    writeBytes(onlyJunk, Bytes(65536, 0));
    try {
        ensemble::loadAudioFile(onlyJunk);
        ADD_FAILURE() << "a file without MP3 frames was imported";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "MP3 invalido o danado.");
    }
}

// Random bytes, unlike zeros, hold false frame headers, often of another rate
// or channel count. Those must not pass for a change of format: the file
// still loads whole, the frames on either side of the damage as in the clean
// file. Junk alone is still no song.
TEST(Mp3Resync, FalseHeadersInRandomJunkAreNoFormatChange) {
    TempDir dir;
    const std::string clean = dir.file("toma.mp3");
    makeMp3(dir, clean, {44100, 2, 44100, 128, false, ""});
    const Bytes whole = readBytes(clean);
    const ensemble::Audio ref = ensemble::loadAudioFile(clean);
    ASSERT_EQ(ref.frames(), 44100u);

    int refused = 0;
    for (const Damage& c : damageCases(whole.size())) {
        for (unsigned seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE(std::string(c.where) + " " + std::to_string(c.junk) + " seed " + std::to_string(seed));
            const std::string path = dir.file(u8"canción dañada.mp3");
            writeBytes(path, withJunk(whole, c.at, randomBytes(c.junk, seed)));

            ensemble::Audio a;
            try {
                a = ensemble::loadAudioFile(path);
            } catch (const std::runtime_error& e) {
                ADD_FAILURE() << "refused: " << e.what();
                ++refused;
                continue;
            }
            EXPECT_EQ(a.sampleRate, 44100u);
            // The song on either side of the damage, as in the clean file.
            // Lost may be what the damage hit, the frames whose bit reservoir
            // it fed, real frames the decoder skipped while it resynced on
            // false headers, and the real frames cut where the decoder,
            // counting frames, trims the encoder padding in the wrong place:
            // at most a quarter of a second (ten blocks) in all. False
            // headers of the song's own format decode as a few frames of
            // noise.
            EXPECT_GE(cleanBlocksFound(a, ref), 44100u / 1152 - 10);
            EXPECT_LE(a.frames(), 44100u + 4 * 1152u);
        }
    }
    EXPECT_EQ(refused, 0);

    // Junk alone. In the four megabytes the decoder takes one false header
    // for the first frame; before, that file was refused as a change of
    // format, and it still is.
    struct Noise {
        size_t size;
        unsigned seed;
        const char* message;
    };
    std::vector<Noise> noises;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        noises.push_back({1100, seed, "MP3 invalido o danado."});
        noises.push_back({65536, seed, "MP3 invalido o danado."});
    }
    noises.push_back({4000000, 23, "El MP3 cambia de formato; conviertelo a WAV."});
    for (const Noise& n : noises) {
        SCOPED_TRACE("noise " + std::to_string(n.size) + " seed " + std::to_string(n.seed));
        const std::string path = dir.file("ruido.mp3");
        writeBytes(path, randomBytes(n.size, n.seed));
        try {
            ensemble::loadAudioFile(path);
            ADD_FAILURE() << "random bytes were imported";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), n.message);
        }
    }
}
