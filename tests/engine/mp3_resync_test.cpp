// SPDX-License-Identifier: GPL-3.0-or-later
// A damaged stretch inside an MP3 file (here a zeroed block, as a broken copy
// leaves it): the frames after it are still the song and must be imported,
// not silently dropped at the first stretch longer than the decoder's
// default search.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio_import.h"
#include "tests/engine/test_files.h"
#include "tests/engine/test_mp3.h"

using namespace hztest;

TEST(Mp3Resync, FramesAfterADamagedStretchAreKept) {
    TempDir dir;
    const std::string clean = dir.file("toma.mp3");
    makeMp3(dir, clean, {44100, 2, 44100, 128, false, ""});
    const Bytes whole = readBytes(clean);

    struct Case {
        const char* where;
        size_t at;
        size_t junk;
    };
    const Case cases[] = {
        {"front", 0, 1100},
        {"front", 0, 65536},
        {"middle", whole.size() / 2, 1100},
        {"middle", whole.size() / 2, 65536},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.where) + " " + std::to_string(c.junk));
        Bytes damaged(whole.begin(), whole.begin() + static_cast<long>(c.at));
        damaged.insert(damaged.end(), c.junk, 0);
        damaged.insert(damaged.end(), whole.begin() + static_cast<long>(c.at), whole.end());
        const std::string path = dir.file(u8"canción dañada.mp3");
        writeBytes(path, damaged);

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
