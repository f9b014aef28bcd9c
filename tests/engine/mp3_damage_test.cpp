// SPDX-License-Identifier: GPL-3.0-or-later
// Damage in a song-like recording, compared with the decode of the intact
// file: what comes out must be that decode, sample for sample, except for a
// short stretch around the damage that is left out (never replaced by
// something else); bytes only put in between frames cost nothing; and bytes
// before the first frame cost nothing either.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/audio_import.h"
#include "tests/engine/test_files.h"
#include "tests/engine/test_mp3.h"

using namespace hztest;

namespace {

constexpr size_t kFrame = 1152;            // samples per frame of the song
constexpr size_t kStartDelay = 576 + 529;  // samples the gapless decode drops at the start

bool sameFrame(const ensemble::Audio& a, size_t i, const ensemble::Audio& b, size_t j) {
    return a.samples[2 * i] == b.samples[2 * j] && a.samples[2 * i + 1] == b.samples[2 * j + 1];
}

// How `damaged` compares with `clean`: the frames it shares with the start
// of `clean`, and those it shares with its end.
struct Agreement {
    size_t head = 0;
    size_t tail = 0;
};

Agreement agreement(const ensemble::Audio& damaged, const ensemble::Audio& clean) {
    Agreement g;
    const size_t n = damaged.frames(), m = clean.frames();
    while (g.head < n && g.head < m && sameFrame(damaged, g.head, clean, g.head))
        ++g.head;
    while (g.tail < n && g.tail < m && sameFrame(damaged, n - 1 - g.tail, clean, m - 1 - g.tail))
        ++g.tail;
    return g;
}

class Mp3Damage : public ::testing::Test {
protected:
    void SetUp() override {
        song = encodeSong(dir, 6.0);
        clean = ensemble::decodeMp3(song);
        ASSERT_EQ(clean.frames(), 6u * 44100u);
        starts = frameStarts(song);
        ASSERT_GT(starts.size(), 200u);
    }

    TempDir dir;
    Bytes song;
    ensemble::Audio clean;
    std::vector<size_t> starts; // starts[0] is the info frame
};

} // namespace

// Random bytes written over the song from a random place inside a frame in
// its middle: the decode is the intact one up to the frame the damage starts
// in and again from a few frames after it, with nothing between the two
// (neither noise from a damaged frame nor the encoder's padding at the end).
TEST_F(Mp3Damage, OverwrittenBytesCostOnlyTheFramesAroundThem) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed);
        const size_t frame = starts.size() / 4 + rng() % (starts.size() / 2);
        const size_t at = starts[frame] + rng() % (starts[frame + 1] - starts[frame]);
        const size_t length = seed % 3 == 0 ? 2000 : 1100;
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + std::to_string(length) + " bytes at " +
                     std::to_string(at) + ", in frame " + std::to_string(frame));
        Bytes damaged = song;
        const Bytes junk = randomBytes(length, seed);
        std::copy(junk.begin(), junk.end(), damaged.begin() + static_cast<long>(at));
        const size_t lastHit = static_cast<size_t>(
            std::upper_bound(starts.begin(), starts.end(), at + length - 1) - starts.begin() - 1);

        const ensemble::Audio a = ensemble::decodeMp3(damaged);
        const Agreement g = agreement(a, clean);
        // Nothing but the intact decode's start and end.
        EXPECT_GE(g.head + g.tail, a.frames()) << "foreign audio between " << g.head << " and "
                                               << a.frames() - g.tail;
        // The frames before the damaged one come through; so do all after the
        // few the decoder cannot rebuild without the lost ones.
        const size_t damageStart = (frame - 1) * kFrame - kStartDelay;
        const size_t recovered = (lastHit + 7) * kFrame - kStartDelay;
        EXPECT_GE(g.head, std::min(damageStart, a.frames()));
        EXPECT_GE(g.tail, clean.frames() - recovered);
        EXPECT_LE(a.frames(), clean.frames());
    }
}

// Bytes put in between two frames, the song's frames all whole: the info
// frame's counts of frames and bytes show that nothing is missing, and the
// song comes out as from the intact file.
TEST_F(Mp3Damage, BytesInsertedBetweenFramesCostNothing) {
    struct Insertion {
        size_t frame;
        Bytes bytes;
    };
    std::vector<Insertion> insertions;
    for (unsigned seed = 1; seed <= 6; ++seed)
        insertions.push_back({starts.size() / 3 + seed * 17, randomBytes(1100, seed)});
    insertions.push_back({starts.size() / 2, Bytes(1100, 0)});
    insertions.push_back({starts.size() / 2, randomBytes(65536, 9)});
    for (const Insertion& ins : insertions) {
        SCOPED_TRACE(std::to_string(ins.bytes.size()) + " bytes before frame " + std::to_string(ins.frame));
        const ensemble::Audio a = ensemble::decodeMp3(withBytesAt(song, starts[ins.frame], ins.bytes));
        EXPECT_EQ(a.frames(), clean.frames());
        EXPECT_TRUE(a.samples == clean.samples);
    }
}

// A file without an info frame (older encoders, `lame -t`) behind bytes that
// are no tag, or behind an ID3v2 tag whose size falls 20 bytes short: the
// decoder has heard nothing before the first frame and needs nothing from
// before it, so the song comes out whole.
TEST_F(Mp3Damage, BytesBeforeTheFirstFrameCostNothing) {
    const Bytes bare = encodeSong(dir, 2.0, false);
    const ensemble::Audio whole = ensemble::decodeMp3(bare);
    ASSERT_EQ(whole.frames() % kFrame, 0u); // nothing trimmed: no info frame

    Bytes tag = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0};
    for (int k = 0; k < 12; ++k) {
        const std::string title = "Cancion numero " + std::to_string(k + 10);
        tag.insert(tag.end(), {'T', 'I', 'T', '2', 0, 0, 0, static_cast<uint8_t>(title.size() + 1), 0, 0, 3});
        tag.insert(tag.end(), title.begin(), title.end());
    }
    const size_t declared = tag.size() - 10 - 20; // 20 bytes short
    tag[8] = static_cast<uint8_t>(declared >> 7);
    tag[9] = static_cast<uint8_t>(declared & 0x7F);

    struct Front {
        const char* name;
        Bytes bytes;
    };
    for (const Front& f : {Front{"300 random bytes", randomBytes(300, 4)}, Front{"ID3v2 20 bytes short", tag}}) {
        SCOPED_TRACE(f.name);
        const ensemble::Audio a = ensemble::decodeMp3(cat(f.bytes, bare));
        EXPECT_EQ(a.frames(), whole.frames());
        EXPECT_TRUE(a.samples == whole.samples);
    }
}
