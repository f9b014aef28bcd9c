// SPDX-License-Identifier: GPL-3.0-or-later
// The frame map against crafted files: its time grows with the file's size
// only, it never gives the decoder the same bytes twice, and a load polls
// its cancel flag.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/audio_import.h"
#include "engine/mp3_frames.h"
#include "tests/engine/mp3_outcome.h"
#include "tests/engine/test_files.h"
#include "tests/engine/test_mp3.h"

using namespace hztest;

namespace {

// One byte 0x01, then 24-byte MPEG-2 Layer III frames (8 kbit/s, 24 kHz)
// whose channel mode changes every three frames: every header starts a
// chain that runs to the end of the file without ever holding four frames
// of one format.
Bytes chainsThatNeverConfirm(size_t size) {
    Bytes bytes{0x01};
    for (size_t k = 0; bytes.size() + 24 <= size; ++k) {
        const bool mono = (k / 3) % 2 == 1;
        bytes.insert(bytes.end(), {0xFF, 0xF3, 0x14, static_cast<uint8_t>(mono ? 0xC0 : 0x00)});
        bytes.resize(bytes.size() + 20, 0);
    }
    return bytes;
}

// The best of three timings of refusing `bytes`, in seconds.
double refusalSeconds(const Bytes& bytes) {
    double best = 1e300;
    for (int run = 0; run < 3; ++run) {
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(mp3Outcome(bytes), kMp3Invalid);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }
    return best;
}

} // namespace

// Four times the bytes take about four times as long (a walk per header made
// it sixteen times: seconds at 256 KiB, a minute at 1 MiB, days at 256 MiB).
// The bound is generous: it only tells linear from quadratic time.
TEST(Mp3FrameMap, CraftedChainsTakeTimeLinearInTheSize) {
    const double small = refusalSeconds(chainsThatNeverConfirm(256 * 1024));
    const double large = refusalSeconds(chainsThatNeverConfirm(1024 * 1024));
    std::printf("crafted chains: 256 KiB %.4f s, 1 MiB %.4f s\n", small, large);
    EXPECT_LT(large, 8.0 * small + 0.25) << "256 KiB " << small << " s, 1 MiB " << large << " s";
}

// A last frame cut short by the end of the data goes to the decoder with
// whatever bytes follow it; frames found inside those bytes must not go
// again as a piece of their own.
TEST(Mp3FrameMap, PiecesNeverOverlap) {
    // A 104-byte frame (MPEG-1 Layer III, 32 kbit/s, 44.1 kHz, mono), the
    // header of a 208-byte one that the file cuts short, and five 32-byte
    // Layer I frames of the same rate and channels inside its bytes.
    Bytes bytes{0xFF, 0xFB, 0x10, 0xC0};
    bytes.resize(104, 0);
    bytes.insert(bytes.end(), {0xFF, 0xFB, 0x50, 0xC0});
    for (int k = 0; k < 5; ++k) {
        bytes.insert(bytes.end(), {0xFF, 0xFF, 0x10, 0xC0});
        bytes.resize(bytes.size() + 28, 0);
    }
    ASSERT_EQ(bytes.size(), 268u);
    const ensemble::Mp3FrameMap map = ensemble::mapMp3Frames(bytes.data(), bytes.size(), 600);
    ASSERT_EQ(map.pieces.size(), 1u);
    EXPECT_EQ(map.pieces[0].fileOffset, 0u);
    EXPECT_EQ(map.pieces[0].size, 268u);

    // A song cut four bytes into its last frame, the same Layer I frames
    // after it: the song alone comes out, as without them.
    TempDir dir;
    const Bytes song = encodeMp3(dir, {44100, 1, 44100, 32, false, ""});
    const std::vector<size_t> starts = frameStarts(song);
    const Bytes cut(song.begin(), song.begin() + static_cast<long>(starts.back() + 4));
    const Bytes layerOne(bytes.end() - 160, bytes.end());
    const ensemble::Audio alone = ensemble::decodeMp3(cut);
    const ensemble::Audio followed = ensemble::decodeMp3(cat(cut, layerOne));
    EXPECT_EQ(followed.frames(), alone.frames());
    EXPECT_EQ(followed.samples, alone.samples);
}

// A raised flag stops the import at its next poll, in the map or in the
// decoding, with the engine's cancel message.
TEST(Mp3FrameMap, ImportLeavesOnCancel) {
    TempDir dir;
    // Ten minutes of self-contained frames (no bit reservoir, no info frame).
    const Bytes seed = encodeMp3(dir, {48000, 2, 48000, 320, false, "-t --nores"});
    const std::vector<size_t> starts = frameStarts(seed);
    ASSERT_GT(starts.size(), 20u);
    const Bytes frame(seed.begin() + static_cast<long>(starts[10]), seed.begin() + static_cast<long>(starts[11]));
    Bytes stream;
    for (int i = 0; i < 600 * 48000 / 1152; ++i)
        stream.insert(stream.end(), frame.begin(), frame.end());
    const std::string path = dir.file("larga.mp3");
    writeBytes(path, stream);

    std::atomic<bool> cancel{true};
    try {
        ensemble::loadAudioFile(path, &cancel);
        ADD_FAILURE() << "a cancelled import finished";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Operacion cancelada.");
    }

    // Raised while the import runs: it leaves long before a whole import
    // would have ended.
    cancel = false;
    const auto fullStart = std::chrono::steady_clock::now();
    EXPECT_EQ(ensemble::loadAudioFile(path, &cancel).frames(), 600u * 48000u);
    const auto full = std::chrono::steady_clock::now() - fullStart;
    std::thread raiser([&] {
        std::this_thread::sleep_for(full / 10);
        cancel = true;
    });
    const auto started = std::chrono::steady_clock::now();
    std::string outcome = "ok";
    try {
        ensemble::loadAudioFile(path, &cancel);
    } catch (const std::runtime_error& e) {
        outcome = e.what();
    }
    const auto took = std::chrono::steady_clock::now() - started;
    raiser.join();
    EXPECT_EQ(outcome, "Operacion cancelada.");
    EXPECT_LT(took, full / 2) << "a whole import took "
                              << std::chrono::duration<double>(full).count() << " s";
}

// A file longer than the limit is refused from its map, before anything is
// decoded: far sooner than a file at the limit takes to decode.
TEST(Mp3FrameMap, OverLongFileIsRefusedBeforeDecoding) {
    TempDir dir;
    const Bytes seed = encodeMp3(dir, {48000, 2, 48000, 320, false, "-t --nores"});
    const std::vector<size_t> starts = frameStarts(seed);
    ASSERT_GT(starts.size(), 20u);
    const Bytes frame(seed.begin() + static_cast<long>(starts[10]), seed.begin() + static_cast<long>(starts[11]));
    auto minutes = [&](int n) {
        Bytes stream;
        for (int i = 0; i < n * 60 * 48000 / 1152; ++i)
            stream.insert(stream.end(), frame.begin(), frame.end());
        return stream;
    };
    const Bytes ten = minutes(10), twenty = minutes(20);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(ensemble::decodeMp3(ten).frames(), 600u * 48000u);
    const auto decodeTen = std::chrono::steady_clock::now() - started;
    const auto refusing = std::chrono::steady_clock::now();
    EXPECT_EQ(mp3Outcome(twenty), kMp3TooLong);
    const auto refusal = std::chrono::steady_clock::now() - refusing;
    EXPECT_LT(refusal, decodeTen / 4) << "decoding ten minutes took " << std::chrono::duration<double>(decodeTen).count()
                                      << " s, refusing twenty " << std::chrono::duration<double>(refusal).count() << " s";
}
