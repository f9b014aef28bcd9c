// SPDX-License-Identifier: GPL-3.0-or-later
// A damaged stretch inside an MP3 file (a zeroed block, as a broken copy
// leaves it, or random bytes): the frames after it are still the song and
// must be imported, not silently dropped at the first stretch longer than
// the decoder's default search, nor refused for a false frame header; and
// random bytes, which hold false frame headers every few kilobytes, must
// never come out as audio.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "engine/audio_import.h"
#include "tests/engine/mp3_outcome.h"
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
// (`at` SIZE_MAX: after the song.)
struct Damage {
    const char* where;
    size_t at;
    size_t junk;
};

std::vector<Damage> damageCases(size_t fileSize) {
    return {{"front", 0, 1100}, {"front", 0, 65536}, {"middle", fileSize / 2, 1100}, {"middle", fileSize / 2, 65536}};
}

float peak(const ensemble::Audio& a) {
    float p = 0;
    for (float v : a.samples)
        p = std::max(p, std::fabs(v));
    return p;
}

// The song the damage goes into: a second of 44.1 kHz stereo at 128 kbit/s.
Bytes cleanSong(const TempDir& dir) {
    return encodeMp3(dir, {44100, 2, 44100, 128, false, ""});
}

// The audio decoded from `bytes`; nothing, and a failure of the test, when
// the decoder refuses them.
std::optional<ensemble::Audio> decodedOrFailure(const Bytes& bytes) {
    try {
        return ensemble::decodeMp3(bytes);
    } catch (const std::runtime_error& e) {
        ADD_FAILURE() << "refused: " << e.what();
        return std::nullopt;
    }
}

} // namespace

TEST(Mp3Resync, FramesAfterADamagedStretchAreKept) {
    TempDir dir;
    const Bytes whole = cleanSong(dir);

    for (const Damage& c : damageCases(whole.size())) {
        SCOPED_TRACE(std::string(c.where) + " " + std::to_string(c.junk));
        const std::string path = dir.file(u8"canción dañada.mp3");
        writeBytes(path, withBytesAt(whole, c.at, Bytes(c.junk, 0)));

        ensemble::Audio a;
        try {
            a = ensemble::loadAudioFile(path);
        } catch (const std::runtime_error& e) {
            ADD_FAILURE() << "refused: " << e.what();
            continue;
        }
        // At most the frames the damage itself hit and those the decoder
        // cannot rebuild without it may be lost: the first after it (nothing
        // but its header vouches for it), those whose bit reservoir reaches
        // back past it, and the one whose decoder memory spans those; at
        // this bit rate five frames in all.
        EXPECT_LE(a.frames(), 44100u);
        EXPECT_GE(a.frames(), 44100u - 5 * 1152u);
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

// Random bytes before, inside or after the song: the song comes through, as
// in the clean file except around the damage, and nothing louder than the
// song comes out of the junk, whatever false frame headers it holds.
TEST(Mp3Resync, RandomJunkNeverBecomesAudio) {
    TempDir dir;
    const Bytes whole = cleanSong(dir);
    const ensemble::Audio ref = ensemble::decodeMp3(whole);
    ASSERT_EQ(ref.frames(), 44100u);
    const float loudest = peak(ref);
    const size_t blocks = ref.frames() / 1152;

    for (const char* where : {"front", "middle", "end"}) {
        const size_t at = where[0] == 'f' ? 0 : where[0] == 'm' ? whole.size() / 2 : SIZE_MAX;
        for (size_t junk : {size_t{1100}, size_t{65536}, size_t{1} << 20}) {
            for (unsigned seed = 1; seed <= 8; ++seed) {
                SCOPED_TRACE(std::string(where) + " " + std::to_string(junk) + " seed " + std::to_string(seed));
                const Bytes damaged = withBytesAt(whole, at, randomBytes(junk, seed));
                const std::optional<ensemble::Audio> decoded = decodedOrFailure(damaged);
                if (!decoded)
                    continue;
                const ensemble::Audio& a = *decoded;
                EXPECT_EQ(a.sampleRate, 44100u);
                // Nothing louder than the song (a step of 16 bits aside), and
                // nothing longer: the junk adds no audio.
                EXPECT_LE(peak(a), loudest + 1.0f / 32768.0f);
                EXPECT_LE(a.frames(), ref.frames());
                if (at == 0) {
                    // The decoder starts on the song's first frame as in the
                    // clean file.
                    EXPECT_EQ(a.samples, ref.samples);
                } else if (at == SIZE_MAX) {
                    // The song up to its last frame, whose end the junk hides.
                    ASSERT_GE(a.frames(), ref.frames() - 1152);
                    EXPECT_TRUE(std::equal(a.samples.begin(), a.samples.end(), ref.samples.begin()));
                } else {
                    // Lost are the frame the junk went into and the (at this
                    // bit rate at most four) after it that the decoder cannot
                    // rebuild without the frames before: 5 frames touch at
                    // most 6 blocks.
                    EXPECT_GE(a.frames(), ref.frames() - 5 * 1152);
                    EXPECT_GE(cleanBlocksFound(a, ref), blocks - 6);
                }
            }
        }
    }
}

// A file of random bytes holds no MP3, however many false headers it has: it
// is refused as such, never as a change of format.
TEST(Mp3Resync, RandomBytesAloneAreNoMp3) {
    struct Noise {
        size_t size;
        unsigned seed;
    };
    std::vector<Noise> noises;
    for (unsigned seed = 1; seed <= 16; ++seed)
        for (size_t size : {size_t{1100}, size_t{65536}, size_t{1} << 20})
            noises.push_back({size, seed});
    noises.push_back({4000000, 23});
    for (const Noise& n : noises) {
        SCOPED_TRACE("noise " + std::to_string(n.size) + " seed " + std::to_string(n.seed));
        EXPECT_EQ(mp3Outcome(randomBytes(n.size, n.seed)), kMp3Invalid);
    }
}

// A clip just above the shortest length, with junk after it: imported, the
// junk's false headers of other formats no reason to refuse it.
TEST(Mp3Resync, ShortClipFollowedByJunkIsImported) {
    TempDir dir;
    const Bytes clip = encodeMp3(dir, {44100, 1, 6615, 64, false, ""});
    const ensemble::Audio ref = ensemble::decodeMp3(clip);
    ASSERT_EQ(ref.frames(), 6615u);
    for (unsigned seed = 1; seed <= 16; ++seed) {
        SCOPED_TRACE(seed);
        const std::optional<ensemble::Audio> decoded = decodedOrFailure(cat(clip, randomBytes(20000, seed)));
        if (!decoded)
            continue;
        const ensemble::Audio& a = *decoded;
        EXPECT_EQ(a.sampleRate, 44100u);
        ASSERT_LE(a.frames(), ref.frames());
        EXPECT_GE(a.frames(), ref.frames() - 1152);
        EXPECT_TRUE(std::equal(a.samples.begin(), a.samples.end(), ref.samples.begin()));
    }
}

// A second file of another format joined to the song is refused however
// short it is, also with a damaged stretch between the two.
TEST(Mp3Resync, JoinedStreamOfAnotherFormatIsRefusedHoweverShort) {
    TempDir dir;
    auto encode = [&](const Mp3Recipe& r) { return encodeMp3(dir, r); };
    const Bytes song = encode({44100, 2, 44100 * 2, 128, false, ""});
    struct Joined {
        const char* name;
        Bytes file;
    };
    const std::vector<Joined> joined = {
        {"0.1 s 22050 Hz mono", encode({22050, 1, 2205, 32, false, ""})},
        {"3 s 22050 Hz mono", encode({22050, 1, 22050 * 3, 32, false, ""})},
        {"0.1 s 48000 Hz stereo", encode({48000, 2, 4800, 128, false, ""})},
        {"0.1 s 44100 Hz mono", encode({44100, 1, 4410, 64, false, ""})},
    };
    for (const Joined& j : joined) {
        for (size_t junk : {size_t{0}, size_t{1100}, size_t{65536}}) {
            SCOPED_TRACE(std::string(j.name) + ", junk " + std::to_string(junk));
            EXPECT_EQ(mp3Outcome(cat(cat(song, randomBytes(junk, 5)), j.file)), kMp3FormatChange);
        }
    }
}

// libmpg123 writes some complaints to stderr even when told to be quiet; the
// host's log must stay clean whatever the file holds.
TEST(Mp3Resync, DecodingWritesNothingToStderr) {
    TempDir dir;
    const Bytes whole = cleanSong(dir);

    const std::string log = dir.file("stderr.txt");
    std::fflush(stderr);
    const int saved = dup(2);
    ASSERT_GE(saved, 0);
    FILE* sink = std::fopen(log.c_str(), "w");
    ASSERT_NE(sink, nullptr);
    dup2(fileno(sink), 2);
    for (unsigned seed = 1; seed <= 8; ++seed) {
        mp3Outcome(withBytesAt(whole, whole.size() / 2, randomBytes(size_t{1} << 20, seed)));
        mp3Outcome(randomBytes(size_t{1} << 20, seed));
    }
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(sink);
    const Bytes written = readBytes(log);
    EXPECT_EQ(std::string(written.begin(), written.end()), "");
}

// Random bytes may hold a false frame header whose frame ends exactly where
// the song's frames go on, so that it reads as the first frame of the stream
// after the damage. Its bytes must not serve as the bit reservoir of the real
// frames after it.
TEST(Mp3Resync, FalseFrameEndingWhereTheSongGoesOnFeedsNothing) {
    TempDir dir;
    const Bytes whole = cleanSong(dir);
    const ensemble::Audio ref = ensemble::decodeMp3(whole);
    const float loudest = peak(ref);

    // Where the frames start: 128 kbit/s at 44.1 kHz is 417 bytes, one more
    // with the padding bit.
    std::vector<size_t> starts;
    for (size_t pos = 0; pos + 4 <= whole.size(); pos += 417 + ((whole[pos + 2] >> 1) & 1u)) {
        ASSERT_EQ(whole[pos], 0xFF);
        starts.push_back(pos);
    }
    ASSERT_GT(starts.size(), 30u);

    // False headers of the song's own format (MPEG-1 Layer III, 44.1 kHz,
    // joint stereo), 64 and 96 kbit/s: 208 and 313 bytes.
    struct FalseFrame {
        uint8_t rateByte;
        size_t size;
    };
    for (const FalseFrame ff : {FalseFrame{0x50, 208}, FalseFrame{0x70, 313}}) {
        for (size_t cut : {size_t{15}, size_t{20}, size_t{25}}) {
            for (unsigned seed = 1; seed <= 8; ++seed) {
                SCOPED_TRACE("false frame " + std::to_string(ff.size) + ", at frame " + std::to_string(cut) +
                             ", seed " + std::to_string(seed));
                // The frame `cut` loses its end to the junk; the false frame
                // leads straight into frame `cut + 1`.
                Bytes damaged(whole.begin(), whole.begin() + static_cast<long>(starts[cut] + 50));
                const Bytes junk = randomBytes(1100 + ff.size, seed);
                damaged.insert(damaged.end(), junk.begin(), junk.end() - static_cast<long>(ff.size));
                Bytes frame(junk.end() - static_cast<long>(ff.size), junk.end());
                frame[0] = 0xFF;
                frame[1] = 0xFB;
                frame[2] = ff.rateByte;
                frame[3] = 0x44;
                damaged.insert(damaged.end(), frame.begin(), frame.end());
                damaged.insert(damaged.end(), whole.begin() + static_cast<long>(starts[cut + 1]), whole.end());

                const ensemble::Audio a = ensemble::decodeMp3(damaged);
                EXPECT_LE(peak(a), loudest + 1.0f / 32768.0f);
                EXPECT_LE(a.frames(), ref.frames());
                EXPECT_GE(a.frames(), ref.frames() - 6 * 1152);
            }
        }
    }
}
