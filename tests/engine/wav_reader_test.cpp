// SPDX-License-Identifier: GPL-3.0-or-later
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/audio_import.h"
#include "tests/engine/riff_bytes.h"
#include "tests/engine/test_files.h"
#include "tests/engine/test_mp3.h"

using namespace hztest;

namespace {

// Expected refusal messages, compared whole; the MP3 message is also what a RIFF of another form
// type gets.
const std::string kOpen = "No se pudo abrir el audio. Localiza el archivo de nuevo.";
const std::string kSize = "Audio vacio o mayor de 256 MB.";
const std::string kDamaged = "WAV incompleto o danado.";
const std::string kFormat = "WAV no admitido: mono/estereo, 16-96 kHz, PCM 16/24/32 o float.";
const std::string kLength = "Importa una frase entre 0.1 y 600 segundos.";
const std::string kValues = "El WAV contiene valores invalidos o nivel extremo.";
const std::string kMp3Invalid = "MP3 invalido o danado.";

// Fields of a WAVE fmt chunk. The defaults describe 16 kHz stereo 16-bit PCM with 4-byte frames.
// Tag 1 is integer PCM, 3 is float and 0xFFFE is the extensible form.
struct Fmt {
    uint16_t tag = 1;
    uint16_t channels = 2;
    uint32_t rate = 16000;
    uint16_t blockAlign = 4;
    uint16_t bits = 16;
    uint32_t size = 16;       // declared chunk size; 40 for the extensible form
    uint16_t subFormat = 0;   // first 16 bits of the extensible sub-format
};

// Writes the fields little-endian in WAVE order. The byte rate is derived as rate * blockAlign, so
// it always agrees with the other fields.
Bytes fmtChunk(const Fmt& f) {
    Bytes body;
    append16(body, f.tag);
    append16(body, f.channels);
    append32(body, f.rate);
    append32(body, f.rate * f.blockAlign);
    append16(body, f.blockAlign);
    append16(body, f.bits);
    // The extended part is built only when the declared size is at least 18. With exactly 18, the
    // resize below cuts it back to the 2-byte extension length, which drops the valid bits and the
    // sub-format.
    if (f.size >= 18) {
        append16(body, 22);
        // A 32-bit container with the integer sub-format declares 24 valid bits, which produces
        // the 24-in-32 case.
        append16(body, f.bits == 32 && f.subFormat == 1 ? 24 : f.bits); // valid bits
        append32(body, 3);                                                // channel mask
        append16(body, f.subFormat);
        const uint8_t guidTail[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        body.insert(body.end(), guidTail, guidTail + 14);
    }
    // Pads with zeros or truncates to the declared size, so a size such as 14 makes a deliberately
    // short chunk.
    body.resize(f.size);
    return chunk("fmt ", body);
}

// `first` holds the bytes of frame 0; the data is padded with silence to
// `frames` frames.
Bytes wav(const Fmt& f, const Bytes& first, size_t frames) {
    // Frame 0's bytes come first and the rest is zero: 1600 frames of 4 bytes give 6400 data
    // bytes.
    Bytes data = first;
    data.resize(frames * f.blockAlign, 0);
    return riff({fmtChunk(f), chunk("data", data)});
}

// Copies the host's byte representation, which matches WAVE's little-endian floats only on a
// little-endian host.
Bytes le(float v) {
    Bytes b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}

Bytes le(double v) {
    Bytes b(8);
    std::memcpy(b.data(), &v, 8);
    return b;
}

// Each test gets its own temporary folder, removed with its contents when the test ends.
class WavImport : public ::testing::Test {
protected:
    TempDir dir;

    // Writes the bytes to name inside the folder and loads them through the public loader.
    ensemble::Audio load(const Bytes& bytes, const std::string& name = "song.wav") {
        writeBytes(dir.file(name), bytes);
        return ensemble::loadAudioFile(dir.file(name));
    }

    // The refusal message, or "ok" when the file loads.
    std::string outcome(const Bytes& bytes, const std::string& name = "song.wav") {
        try {
            load(bytes, name);
            return "ok";
        } catch (const std::runtime_error& e) {
            return e.what();
        }
    }

    // A sparse file: `head` followed by zeros up to `size` bytes.
    std::string sparse(const Bytes& head, off_t size) {
        // truncate extends the file with zeros, so inputs of hundreds of megabytes cost little
        // disk where the file system keeps holes.
        const std::string path = dir.file("big.wav");
        writeBytes(path, head);
        EXPECT_EQ(truncate(path.c_str(), size), 0);
        return path;
    }
};

// Like outcome, but for a path that already exists or is meant not to.
std::string outcomeOf(const std::string& path) {
    try {
        ensemble::loadAudioFile(path);
        return "ok";
    } catch (const std::runtime_error& e) {
        return e.what();
    }
}

// One accepted encoding: its fmt, the bytes of frame 0 and the floats they must decode to.
struct EncodingCase {
    const char* name;
    Fmt fmt;
    Bytes frame0;
    float left, right;
};

} // namespace

TEST_F(WavImport, ConvertsEveryAcceptedEncoding) {
    // Integers are divided by 2^(bits-1): for pcm16, bytes 00 80 are -32768, which gives -1, and
    // FF 7F are 32767, which gives 32767/32768. For pcm32, 0x40000000 / 2^31 = 0.5. Floats pass
    // through unchanged, even 8.0. In the 24-in-32 case the samples are still scaled by 2^31, so
    // 0xC0000000 gives -0.5 and 0x100 gives 256 / 2^31.
    const std::vector<EncodingCase> cases = {
        {"pcm16", {1, 2, 16000, 4, 16}, {0x00, 0x80, 0xFF, 0x7F}, -1.0f, 32767.0f / 32768.0f},
        {"pcm24", {1, 2, 16000, 6, 24}, {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F}, -1.0f, 8388607.0f / 8388608.0f},
        {"pcm32", {1, 2, 16000, 8, 32}, {0, 0, 0, 0x80, 0, 0, 0, 0x40}, -1.0f, 0.5f},
        {"float32", {3, 2, 16000, 8, 32}, cat(le(-0.25f), le(8.0f)), -0.25f, 8.0f},
        {"float64", {3, 2, 16000, 16, 64}, cat(le(0.1), le(-8.0)), static_cast<float>(0.1), -8.0f},
        {"extensible pcm24", {0xFFFE, 2, 16000, 6, 24, 40, 1}, {0, 0, 0x40, 0, 0, 0xC0}, 0.5f, -0.5f},
        {"extensible float", {0xFFFE, 2, 16000, 8, 32, 40, 3}, cat(le(0.75f), le(-0.125f)), 0.75f, -0.125f},
        {"extensible 24 in 32", {0xFFFE, 2, 16000, 8, 32, 40, 1}, {0, 0, 0, 0xC0, 0, 0x01, 0, 0},
         -0.5f, 256.0f / 2147483648.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 1600 frames at 16 kHz are 0.1 s, the shortest length that is accepted.
        const ensemble::Audio a = load(wav(c.fmt, c.frame0, 1600));
        EXPECT_EQ(a.sampleRate, 16000u);
        ASSERT_EQ(a.frames(), 1600u);
        EXPECT_EQ(a.samples[0], c.left);
        EXPECT_EQ(a.samples[1], c.right);
        // The padded frames decode to zero.
        EXPECT_EQ(a.samples[2], 0.0f);
    }
}

TEST_F(WavImport, MonoIsDuplicatedIntoBothChannels) {
    Bytes data;
    // A different value in every frame, so a shifted or mixed-up frame would show.
    for (int i = 0; i < 1600; ++i)
        append16(data, static_cast<uint32_t>(i * 7) & 0xFFFF);
    const ensemble::Audio a = load(riff({fmtChunk({1, 1, 16000, 2, 16}), chunk("data", data)}));
    ASSERT_EQ(a.frames(), 1600u);
    for (size_t i = 0; i < a.frames(); ++i) {
        ASSERT_EQ(a.samples[2 * i], a.samples[2 * i + 1]);
        // Each sample must equal the int16 value divided by 32768, duplicated into both channels.
        ASSERT_EQ(a.samples[2 * i], static_cast<float>(static_cast<int16_t>(i * 7) / 32768.0));
    }
}

TEST_F(WavImport, FormatTestsRefuseOrAccept) {
    const Bytes silence(4 * 1600, 0);
    struct Case {
        const char* name;
        Bytes file;
        std::string expected;
    };
    const Fmt stereo16{};
    // One second of silence: f.rate frames at the case's rate.
    auto with = [&](Fmt f) { return wav(f, {}, f.rate); }; // one second
    // Rate bounds are inclusive: 16000 and 96000 load, 15999 and 96001 are refused, and 17000
    // shows that a non-standard rate inside the range loads. Block align 8 disagrees with two
    // 24-bit channels, which need 2 * 3 = 6.
    const std::vector<Case> cases = {
        {"8-bit pcm", with({1, 2, 16000, 2, 8}), kFormat},
        {"three channels", with({1, 3, 16000, 6, 16}), kFormat},
        {"15999 Hz", with({1, 2, 15999, 4, 16}), kFormat},
        {"96001 Hz", with({1, 2, 96001, 4, 16}), kFormat},
        {"16000 Hz", with({1, 2, 16000, 4, 16}), "ok"},
        {"17000 Hz", with({1, 2, 17000, 4, 16}), "ok"},
        {"96000 Hz", with({1, 2, 96000, 4, 16}), "ok"},
        {"16-bit float", with({3, 2, 16000, 4, 16}), kFormat},
        {"64-bit pcm", with({1, 2, 16000, 16, 64}), kFormat},
        {"extensible declared with 18 bytes", with({0xFFFE, 2, 16000, 6, 24, 18, 1}), kFormat},
        {"extensible with another sub-format", with({0xFFFE, 2, 16000, 4, 16, 40, 2}), kFormat},
        {"block align disagrees", with({1, 2, 16000, 8, 24}), kFormat},
        {"data not a whole number of frames",
         riff({fmtChunk(stereo16), chunk("data", Bytes(4 * 1600 + 2, 0))}), kFormat},
        {"empty data chunk", riff({fmtChunk(stereo16), chunk("data", {})}), kFormat},
        {"no fmt chunk", riff({chunk("data", silence)}), kFormat},
        {"fmt chunk of 14 bytes", riff({fmtChunk({1, 2, 16000, 4, 16, 14}), chunk("data", silence)}), kFormat},
        {"no data chunk", riff({fmtChunk(stereo16), chunk("LIST", silence)}), kFormat},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcome(c.file), c.expected) << c.name;
}

TEST_F(WavImport, ChunkWalk) {
    const Fmt f{};
    const Bytes silence(4 * 1600, 0);
    Bytes frame(4 * 1600, 0);
    frame[0] = 0x00;
    frame[1] = 0x40; // left of frame 0 = 0.5

    // A chunk after the data declares 100 bytes, but only 99 follow it.
    Bytes runsPast = riff({fmtChunk(f), chunk("data", silence)});
    appendText(runsPast, "junk");
    append32(runsPast, 100);
    runsPast.resize(runsPast.size() + 99, 0);

    // A data chunk declares 0xFFFFFFFF bytes, while only one second of frames follows.
    Bytes streamingData = riff({fmtChunk(f)});
    appendText(streamingData, "data");
    append32(streamingData, 0xFFFFFFFFu);
    streamingData.resize(streamingData.size() + silence.size(), 0);

    // A 3-byte last chunk with no pad byte after it.
    const Bytes oddUnpaddedLast = riff({fmtChunk(f), chunk("data", silence), chunk("note", {1, 2, 3}, false)});
    const Bytes oddPaddedFirst = riff({chunk("LIST", {1, 2, 3}), fmtChunk(f), chunk("data", silence)});
    // Seven stray bytes after the last chunk, too few to hold a chunk header.
    Bytes shortTail = riff({fmtChunk(f), chunk("data", silence)});
    shortTail.insert(shortTail.end(), {'a', 'b', 'c', 'd', 'e', 'f', 'g'});

    struct Case {
        const char* name;
        Bytes file;
        std::string expected;
    };
    // Trailing bytes shorter than a header are ignored, but a chunk that runs past the end counts
    // as damage. A RIFF whose form type is not WAVE is not read as WAV and gets the MP3 refusal.
    const std::vector<Case> cases = {
        {"chunk after data runs past the end", runsPast, kDamaged},
        {"streaming placeholder size", streamingData, kDamaged},
        {"odd last chunk without pad byte", oddUnpaddedLast, "ok"},
        {"odd chunk with pad byte before fmt", oddPaddedFirst, "ok"},
        {"fewer than 8 trailing bytes", shortTail, "ok"},
        {"RIFF of another form type", riff({fmtChunk(f), chunk("data", silence)}, "AVI "), kMp3Invalid},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcome(c.file), c.expected) << c.name;
}

TEST_F(WavImport, LaterChunksReplaceEarlierOnes) {
    // first holds 1600 mono frames of 2 bytes; second holds 2000 stereo frames of 4 bytes.
    Bytes first(2 * 1600, 0), second(4 * 2000, 0);
    first[1] = 0x20;  // 0.25 in the first (mono) data
    second[1] = 0x40; // 0.5 on the left in the second (stereo) data
    second[3] = 0xC0; // -0.5 on the right
    // Each fmt governs the data after it, and the last pair wins: 20 kHz stereo with 2000 frames.
    const Bytes file = riff({fmtChunk({1, 1, 16000, 2, 16}), chunk("data", first),
                             fmtChunk({1, 2, 20000, 4, 16}), chunk("data", second)});
    const ensemble::Audio a = load(file);
    EXPECT_EQ(a.sampleRate, 20000u);
    ASSERT_EQ(a.frames(), 2000u);
    EXPECT_EQ(a.samples[0], 0.5f);
    EXPECT_EQ(a.samples[1], -0.5f);
}

TEST_F(WavImport, LengthLimits) {
    const Fmt s44{1, 2, 44100, 4, 16};
    // At 44.1 kHz, 0.1 s is 4410 frames, so 4409 is one frame too few.
    EXPECT_EQ(outcome(wav(s44, {}, 4409)), kLength);
    EXPECT_EQ(load(wav(s44, {}, 4410)).frames(), 4410u);

    // Ten minutes at 16 kHz mono, written sparse: only the header is real.
    const Fmt m16{1, 1, 16000, 2, 16};
    // 600 s at 16 kHz is 9600000 frames; one frame more is refused.
    for (uint32_t frames : {9600000u, 9600001u}) {
        Bytes head = riff({fmtChunk(m16)});
        appendText(head, "data");
        append32(head, frames * 2);
        // About 19.2 MB of data (frames * 2 bytes), nearly all of it a hole.
        const std::string path = sparse(head, static_cast<off_t>(head.size() + frames * 2ull));
        if (frames == 9600000u) {
            const ensemble::Audio a = ensemble::loadAudioFile(path);
            EXPECT_EQ(a.frames(), 9600000u);
        } else {
            EXPECT_EQ(outcomeOf(path), kLength);
        }
    }
}

TEST_F(WavImport, FileSizeLimits) {
    // An empty file and a 43-byte file are both refused for size before any parsing.
    EXPECT_EQ(outcome({}), kSize);
    EXPECT_EQ(outcome(Bytes(43, 'x')), kSize);
    // 44 bytes: a header with an empty data chunk passes the size test and
    // is then refused by the format tests.
    const Bytes minimal = riff({fmtChunk({}), chunk("data", {})});
    ASSERT_EQ(minimal.size(), 44u);
    EXPECT_EQ(outcome(minimal), kFormat);

    // Exactly 256 MiB passes the size test (refused later for its length);
    // one byte more is refused before anything is read.
    const off_t limit = 268435456;
    Bytes head = riff({fmtChunk({1, 2, 96000, 4, 16})});
    appendText(head, "data");
    // The data chunk declares every byte after the 44-byte header. At 96 kHz stereo 16-bit that is
    // about 67 million frames, roughly 699 s, which is over the 600 s limit.
    append32(head, static_cast<uint32_t>(limit - 44));
    EXPECT_EQ(outcomeOf(sparse(head, limit)), kLength);
    EXPECT_EQ(outcomeOf(sparse(head, limit + 1)), kSize);

    // A size beyond 32 bits must not wrap around into a small one.
    EXPECT_EQ(outcomeOf(sparse(head, (off_t{1} << 32) + 1000)), kSize);
}

TEST_F(WavImport, RefusesInvalidOrExtremeValues) {
    const Fmt f32{3, 2, 16000, 8, 32};
    const Fmt f64{3, 2, 16000, 16, 64};
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 8.5 exceeds the ±8 bound that 8.0 meets; NaN and the infinities are refused as well.
    for (float bad : {8.5f, -8.5f, nan, inf, -inf}) {
        // The bad value sits in the last right sample: every sample is tested.
        Bytes data(8 * 1600, 0);
        const Bytes v = le(bad);
        std::copy(v.begin(), v.end(), data.end() - 4);
        EXPECT_EQ(outcome(riff({fmtChunk(f32), chunk("data", data)})), kValues) << bad;
    }
    // 64-bit floats are checked too: NaN on the left, and on the right a value just above 8.
    EXPECT_EQ(outcome(wav(f64, cat(le(std::nan("")), le(0.0)), 1600)), kValues);
    EXPECT_EQ(outcome(wav(f64, cat(le(0.0), le(8.000001)), 1600)), kValues);
    // Exactly ±8 is accepted.
    EXPECT_EQ(outcome(wav(f32, cat(le(-8.0f), le(8.0f)), 1600)), "ok");
}

TEST_F(WavImport, KindComesFromContentNotName) {
    // WAV bytes stored under an .mp3 name still load as WAV.
    const Bytes w = wav({}, {0, 0x40, 0, 0}, 1600);
    EXPECT_EQ(load(w, "really-a-wav.mp3").samples[0], 0.5f);

    // A real MP3 (16 kHz mono, 1600 frames, 64 kbit/s) stored under a .wav name must decode to
    // exactly 1600 frames.
    makeMp3(dir, dir.file("really-an-mp3.wav"), {16000, 1, 1600, 64, false, ""});
    const ensemble::Audio a = ensemble::loadAudioFile(dir.file("really-an-mp3.wav"));
    EXPECT_EQ(a.sampleRate, 16000u);
    EXPECT_EQ(a.frames(), 1600u);
}

TEST_F(WavImport, OpenFailuresAndNonAsciiNames) {
    // A missing file, a folder and an empty path all give the open refusal.
    EXPECT_EQ(outcomeOf(dir.file("missing.wav")), kOpen);
    EXPECT_EQ(outcomeOf(dir.path()), kOpen);
    EXPECT_EQ(outcomeOf(""), kOpen);

    // A file name with non-ASCII UTF-8 characters must open like any other.
    const std::string name = u8"Canción de Ñandú.wav";
    EXPECT_EQ(load(wav({}, {0, 0x40, 0, 0}, 1600), name).samples[0], 0.5f);
}
