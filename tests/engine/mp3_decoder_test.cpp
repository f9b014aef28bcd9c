// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/audio_import.h"
#include "tests/engine/mp3_outcome.h"
#include "tests/engine/test_files.h"
#include "tests/engine/test_mp3.h"

using namespace hztest;

namespace {

// Each test gets its own temporary directory, and encode writes the recipe's MP3 through encodeMp3
// inside it.
class Mp3Decode : public ::testing::Test {
protected:
    TempDir dir;

    Bytes encode(const Mp3Recipe& row) { return encodeMp3(dir, row); }
};

void expectSixteenBitGrid(const ensemble::Audio& a) {
    for (float v : a.samples) {
        // Each sample times 32768 must be a whole number inside the signed 16-bit range, so the
        // limits are -1 and 32767/32768. For example, 0.5 scales to 16384.
        const double scaled = double(v) * 32768.0;
        ASSERT_EQ(scaled, std::round(scaled)) << v;
        ASSERT_GE(v, -1.0f);
        ASSERT_LE(v, 32767.0f / 32768.0f);
    }
}

} // namespace

TEST_F(Mp3Decode, InputWithoutMp3FramesIsInvalid) {
    EXPECT_EQ(mp3Outcome({}), kMp3Invalid);

    Bytes text;
    for (int i = 0; i < 300; ++i)
        appendText(text, "Esto es un texto, no una cancion.\n");
    EXPECT_EQ(mp3Outcome(text), kMp3Invalid);

    std::mt19937 rng(7);
    // The generator is seeded with 7, so the same noise is refused on every run. Sizes run from 44
    // bytes to 1000000.
    for (size_t size : {44u, 1000u, 70000u, 1000000u}) {
        Bytes noise(size);
        for (auto& b : noise)
            b = static_cast<uint8_t>(rng());
        EXPECT_EQ(mp3Outcome(noise), kMp3Invalid) << size;
    }
}

TEST_F(Mp3Decode, AcceptsSixteenToFortyEightKilohertzOnly) {
    struct Case {
        unsigned rate;
        bool accepted;
    };
    // Rates below 16000 count as unsupported rather than invalid. From 16000 up, the decoded rate
    // must equal the input rate.
    for (const Case c : {Case{8000, false}, Case{11025, false}, Case{12000, false}, Case{16000, true},
                         Case{22050, true}, Case{24000, true}, Case{32000, true}, Case{44100, true},
                         Case{48000, true}}) {
        SCOPED_TRACE(c.rate);
        // A quarter second at each rate. The decode must return exactly this frame count.
        const size_t frames = c.rate / 4;
        const Bytes mp3 = encode({c.rate, 1, frames, 64, false, ""});
        if (!c.accepted) {
            EXPECT_EQ(mp3Outcome(mp3), kMp3Unsupported);
            continue;
        }
        const ensemble::Audio a = ensemble::decodeMp3(mp3);
        EXPECT_EQ(a.sampleRate, c.rate); // never resampled
        EXPECT_EQ(a.frames(), frames);   // encoder delay and padding trimmed
    }
}

TEST_F(Mp3Decode, MonoIsDuplicatedAndValuesAreSixteenBit) {
    const ensemble::Audio mono = ensemble::decodeMp3(encode({16000, 1, 16000, 64, false, ""}));
    EXPECT_EQ(mono.sampleRate, 16000u);
    ASSERT_EQ(mono.frames(), 16000u);
    bool sound = false;
    for (size_t i = 0; i < mono.frames(); ++i) {
        ASSERT_EQ(mono.samples[2 * i], mono.samples[2 * i + 1]);
        // The peak must exceed 0.1 at least once, so equal channels cannot pass as mere silence.
        sound = sound || std::fabs(mono.samples[2 * i]) > 0.1f;
    }
    EXPECT_TRUE(sound);
    expectSixteenBitGrid(mono);

    const ensemble::Audio stereo = ensemble::decodeMp3(encode({44100, 2, 44100, 128, false, ""}));
    ASSERT_EQ(stereo.frames(), 44100u);
    size_t differ = 0;
    for (size_t i = 0; i < stereo.frames(); ++i)
        differ += stereo.samples[2 * i] != stereo.samples[2 * i + 1];
    // More than half the frames must differ between the two channels.
    EXPECT_GT(differ, stereo.frames() / 2); // the channels keep their own content
    expectSixteenBitGrid(stereo);
}

TEST_F(Mp3Decode, ShortestAcceptedLengthIsATenthOfASecond) {
    // At 16000 Hz, 0.1 s is 1600 frames, so 1599 is one frame short and refused, while 1600
    // decodes whole.
    EXPECT_EQ(mp3Outcome(encode({16000, 1, 1599, 64, false, ""})), kMp3TooShort);
    EXPECT_EQ(ensemble::decodeMp3(encode({16000, 1, 1600, 64, false, ""})).frames(), 1600u);
}

TEST_F(Mp3Decode, TagsAtEitherEndAreSkipped) {
    const Bytes plain = encode({22050, 2, 11025, 96, false, ""});

    Bytes id3v2;
    appendText(id3v2, "ID3");
    // Bytes 6 to 9 hold the tag size, 7 bits per byte, counted without the 10-byte header. The
    // body here is 4 + 7 + 7 + 200 = 218, so byte 8 gets 1 and byte 9 gets 90 (1 * 128 + 90).
    id3v2.insert(id3v2.end(), {3, 0, 0, 0, 0, 0, 0}); // v2.3, size patched below
    appendText(id3v2, "TIT2");
    id3v2.insert(id3v2.end(), {0, 0, 0, 8, 0, 0, 0});
    appendText(id3v2, "Cancion");
    id3v2.resize(id3v2.size() + 200, 0); // padding
    const size_t body = id3v2.size() - 10;
    id3v2[8] = static_cast<uint8_t>((body >> 7) & 0x7F);
    id3v2[9] = static_cast<uint8_t>(body & 0x7F);

    Bytes ape; // APE tag footer form with one item
    Bytes item;
    // The item holds the value length 7, zero flags, the key "Title", a NUL byte and the value
    // "Cancion".
    append32(item, 7);
    append32(item, 0);
    appendText(item, "Title");
    item.push_back(0);
    appendText(item, "Cancion");
    ape = item;
    // The 32-byte footer holds the marker, version 1000, the tag size including the footer, an
    // item count of 1, zero flags and 8 reserved zero bytes.
    appendText(ape, "APETAGEX");
    append32(ape, 1000);
    append32(ape, static_cast<uint32_t>(item.size() + 32));
    append32(ape, 1);
    append32(ape, 0);
    ape.resize(ape.size() + 8, 0);

    Bytes id3v1;
    appendText(id3v1, "TAG");
    id3v1.resize(128, 'x');
    id3v1[127] = 0;

    const ensemble::Audio expected = ensemble::decodeMp3(plain);
    // The ID3v2 tag in front, the ID3v1 tag at the end, and all three tags together must each give
    // the untagged file's samples.
    for (const Bytes& tagged : {cat(id3v2, plain), cat(plain, id3v1), cat(cat(cat(id3v2, plain), ape), id3v1)}) {
        const ensemble::Audio a = ensemble::decodeMp3(tagged);
        EXPECT_EQ(a.sampleRate, expected.sampleRate);
        EXPECT_EQ(a.samples, expected.samples);
    }
}

TEST_F(Mp3Decode, JoinedStreamsMustKeepOneFormat) {
    const Bytes stereo44 = encode({44100, 2, 22050, 128, false, ""});
    const Bytes mono44 = encode({44100, 1, 22050, 64, false, ""});
    const Bytes stereo48 = encode({48000, 2, 24000, 128, false, ""});
    // Changing the channel count or the rate between joined streams is refused, even when a later
    // stream returns to the first format. Two streams of one format join fine.
    EXPECT_EQ(mp3Outcome(cat(stereo44, mono44)), kMp3FormatChange);
    EXPECT_EQ(mp3Outcome(cat(mono44, stereo44)), kMp3FormatChange);
    EXPECT_EQ(mp3Outcome(cat(stereo44, stereo48)), kMp3FormatChange);
    EXPECT_EQ(mp3Outcome(cat(cat(stereo44, mono44), stereo44)), kMp3FormatChange); // back to the first format
    EXPECT_EQ(mp3Outcome(cat(stereo44, stereo44)), "ok");
}

TEST_F(Mp3Decode, TenMinutesAtMost) {
    // Without an info frame nothing is trimmed, so a stream of N copies of one
    // self-contained silent frame (24 kHz mono, no bit reservoir) decodes to
    // exactly N * 576 frames; 25000 frames make exactly 24000 * 600.
    const Bytes seed = encode({24000, 1, 24000, 8, true, "-t --nores"});
    const size_t frameBytes = 24; // 72 * 8000 / 24000
    ASSERT_EQ(seed.size() % frameBytes, 0u);
    ASSERT_GT(seed.size(), 20 * frameBytes);
    // The frame is taken from the eleventh slot, away from the start of the file. Its first byte
    // must be the 0xFF of a frame sync.
    const Bytes frame(seed.begin() + 10 * frameBytes, seed.begin() + 11 * frameBytes);
    ASSERT_EQ(frame[0], 0xFF);

    Bytes stream;
    stream.reserve(25001 * frameBytes);
    for (int i = 0; i < 25000; ++i)
        stream.insert(stream.end(), frame.begin(), frame.end());
    const ensemble::Audio a = ensemble::decodeMp3(stream);
    EXPECT_EQ(a.sampleRate, 24000u);
    // 25000 frames of 576 samples is 14400000, which is exactly 600 s at 24000 Hz.
    EXPECT_EQ(a.frames(), 24000u * 600u);

    // One frame past 600 s is refused, so 600 s is the last length accepted.
    stream.insert(stream.end(), frame.begin(), frame.end());
    EXPECT_EQ(mp3Outcome(stream), kMp3TooLong);
}

TEST_F(Mp3Decode, DamagedRestKeepsEverythingDecodedBeforeIt) {
    // A stream cut off in the middle of a frame, then a stretch that holds no
    // MP3 data at all: the audio before the damage must come through whole.
    const Bytes whole = encode({44100, 2, 44100, 128, false, ""});
    // Half the file's bytes, ending part way into the stream.
    const Bytes cut(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2));
    const ensemble::Audio before = ensemble::decodeMp3(cut);
    const ensemble::Audio damaged = ensemble::decodeMp3(cat(cut, Bytes(5000, 0)));
    ASSERT_GE(damaged.samples.size(), before.samples.size());
    // The damaged decode must begin with every sample the shorter decode gave.
    EXPECT_TRUE(std::equal(before.samples.begin(), before.samples.end(), damaged.samples.begin()));
}

TEST_F(Mp3Decode, FreeFormatStreamsDecodeWhole) {
    // Free-format frames carry no bit rate; their size is known only from
    // where the next frame starts.
    // lame writes no info frame for the second, so nothing is trimmed: the
    // output is whole frames of 576 samples, the input and the delays.
    struct Case {
        unsigned rate, channels, kbps;
        size_t frames;
    };
    for (const Case c : {Case{44100, 2, 200, 44100}, Case{22050, 1, 40, 41 * 576}}) {
        SCOPED_TRACE(c.rate);
        const ensemble::Audio a = ensemble::decodeMp3(encode({c.rate, c.channels, c.rate, c.kbps, false, "--freeformat"}));
        EXPECT_EQ(a.sampleRate, c.rate);
        // For 22050 Hz the count is 41 frames of 576 samples, which is 23616.
        EXPECT_EQ(a.frames(), c.frames);
        double sum = 0;
        for (float v : a.samples)
            sum += double(v) * v;
        // An RMS above 0.1 shows the frames decoded to real signal, not silence.
        EXPECT_GT(std::sqrt(sum / double(a.samples.size())), 0.1);
    }
}
