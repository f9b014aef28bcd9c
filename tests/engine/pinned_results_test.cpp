// SPDX-License-Identifier: GPL-3.0-or-later
// Pins the exact results of song loading (WAV and MP3) and of generation: a
// hash of every output sample's bits for a table of inputs. The hashes were
// taken on the code before the load and generation paths were made faster;
// that work must not change one sample. Set HZ_PRINT_PINS=1 to print the
// table rows as computed (to pin a deliberate change of results).
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/audio_import.h"
#include "engine/generated_set.h"
#include "engine/proposals.h"
#include "engine/stretch.h"
#include "tests/engine/riff_bytes.h"
#include "tests/engine/test_files.h"
#include "tests/engine/test_mp3.h"

using namespace hztest;

namespace {

// ---- hashing ---------------------------------------------------------------

struct Fnv {
    // A 64-bit FNV-1a hash: the state starts from the fixed offset basis, and each byte is XORed
    // in and then multiplied by the prime. Two results that differ in any single input byte almost
    // surely hash differently, so one pin string stands for a whole output.
    uint64_t h = 1469598103934665603ull;
    void byte(uint8_t b) {
        h ^= b;
        h *= 1099511628211ull;
    }
    // Feeds the value's bytes low byte first, so the hash depends on the value and not on the
    // host's byte order.
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            byte(static_cast<uint8_t>(v >> (8 * i)));
    }
    // Low 32 bits first, then the high 32, in keeping with the byte order of `u32`.
    void u64(uint64_t v) {
        u32(static_cast<uint32_t>(v));
        u32(static_cast<uint32_t>(v >> 32));
    }
    // Hashes the sample rate, then the sample count, then each float's exact bit pattern. Negative
    // zero, a different NaN payload or a one-ulp change in any sample therefore changes the hash,
    // where comparing values would not. The count also keeps audio of different lengths apart.
    void audio(const ensemble::Audio& a) {
        u32(a.sampleRate);
        u64(a.samples.size());
        for (float x : a.samples) {
            uint32_t bits;
            std::memcpy(&bits, &x, sizeof bits);
            u32(bits);
        }
    }
};

// Always 16 hex digits, zero-padded, so every hash in the pin tables has the same width.
std::string hex(uint64_t v) {
    char text[32];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

// Produces the same text form as the pin tables, for example "44100 Hz, 4410 frames, " followed by
// the 16-digit hash.
std::string describe(const ensemble::Audio& a) {
    Fnv f;
    f.audio(a);
    return std::to_string(a.sampleRate) + " Hz, " + std::to_string(a.frames()) + " frames, " + hex(f.h);
}

// On for any non-empty value whose first character is not '0'. So "1" and "yes" print, while
// unset, "" and "0" stay quiet. Because only the first character is checked, "01" is quiet too.
bool printPins() {
    const char* v = std::getenv("HZ_PRINT_PINS");
    return v != nullptr && *v != '\0' && *v != '0';
}

// Compares one row; with HZ_PRINT_PINS the row is printed for pasting.
void expectPinned(const std::map<std::string, std::string>& pins, const std::string& name, const std::string& got) {
    // The row is printed before the comparison, so rows that fail or have no pin still appear in
    // the output and can be pasted.
    if (printPins())
        std::printf("        {\"%s\", \"%s\"},\n", name.c_str(), got.c_str());
    const auto it = pins.find(name);
    // A fatal assertion here returns only from this helper. The calling loop goes on to the next
    // row, so one missing pin does not hide the others.
    ASSERT_NE(it, pins.end()) << "no pin for " << name << " (got " << got << ")";
    EXPECT_EQ(got, it->second) << name;
}

// ---- deterministic content --------------------------------------------------

struct Rng {
    // Xorshift state. It must stay non-zero for the generator to keep producing values.
    uint64_t s;
    // Spreads small seeds such as 1, 2 and 3 over the state with an odd multiplier. The +1 makes
    // seed 0 start at state 1 rather than at the stuck zero state.
    explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
    // One xorshift64 step with shifts of 13, 7 and 17. It returns bits 16 to 47 of the new state.
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<uint32_t>(s >> 16);
    }
    // Dividing by 2^32 maps the whole 32-bit output onto [0, 1); the largest output gives just
    // under 1.
    double unit() { return next() / 4294967296.0; } // [0, 1)
};

// ---- WAV bytes --------------------------------------------------------------

struct Fmt {
    // The WAVE format tag: the rows use 1 for integer PCM and 3 for IEEE float. Brace initialisers
    // in the tests list the fields in declaration order: tag, channels, rate, bits, subFormat.
    uint16_t tag = 1;
    uint16_t channels = 2;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    uint16_t subFormat = 0; // non-zero: the extensible form with this sub-format
};

// Builds a "fmt " chunk. Without a sub-format the body is the plain 16 bytes, so a plain WAV's
// data samples start at byte 44. That is 12 bytes of RIFF header, 24 of fmt chunk and 8 of data
// chunk header, and the tests below rely on that offset.
Bytes fmtChunk(const Fmt& f) {
    // Bytes per frame. For 24-bit stereo this is 2 × 24 / 8 = 6, and the byte rate on the
    // following line is then 44100 × 6 = 264600.
    const uint16_t align = static_cast<uint16_t>(f.channels * f.bits / 8);
    Bytes body;
    // In the extensible form the tag field is always 0xFFFE, and the real encoding moves into the
    // sub-format. `tag` is then not written at all.
    append16(body, f.subFormat != 0 ? 0xFFFE : f.tag);
    append16(body, f.channels);
    append32(body, f.rate);
    append32(body, f.rate * align);
    append16(body, align);
    append16(body, f.bits);
    // The extension: 22 further bytes, holding the valid bits, a channel mask (3 for stereo, 4 for
    // mono), and a GUID whose first two bytes are the sub-format and whose 14-byte tail is fixed.
    if (f.subFormat != 0) {
        append16(body, 22);
        append16(body, f.bits);
        append32(body, f.channels == 2 ? 3 : 4);
        append16(body, f.subFormat);
        const uint8_t guidTail[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        body.insert(body.end(), guidTail, guidTail + 14);
    }
    return chunk("fmt ", body);
}

// `frames` frames of pseudo-random samples over the encoding's whole range
// (floats within +-8 unless `wild`), with the encoding's extreme values early on.
Bytes samples(const Fmt& f, size_t frames, uint64_t seed) {
    // The sub-format decides the sample encoding when set. A Fmt of {1, 2, 44100, 32, 3} therefore
    // writes floats, even though its tag is 1.
    const uint16_t format = f.subFormat != 0 ? f.subFormat : f.tag;
    Rng rng(seed);
    Bytes d;
    d.reserve(frames * f.channels * f.bits / 8);
    // Samples are interleaved, so one count of `frames * channels` covers every channel of every
    // frame.
    for (size_t i = 0; i < frames * f.channels; ++i) {
        if (format == 1) {
            // An integer sample keeps the top `bits` bits of a 32-bit random word. Forcing the
            // first two words makes the first frame hold the extremes: for 24 bits, 0x80000000 >>
            // 8 gives 0x800000 and 0x7FFFFFFF >> 8 gives 0x7FFFFF.
            uint32_t v = rng.next();
            if (i == 0)
                v = 0x80000000u; // most negative
            if (i == 1)
                v = 0x7FFFFFFFu; // most positive
            const int bytes = f.bits / 8;
            const uint32_t word = v >> (32 - f.bits);
            // Writes the low `bits / 8` bytes of the word, low byte first.
            for (int k = 0; k < bytes; ++k)
                d.push_back(static_cast<uint8_t>(word >> (8 * k)));
        } else if (f.bits == 32) {
            // Random floats lie within ±1.5. The first seven samples are replaced by edge cases:
            // ±8, negative zero, two subnormals and ±1.
            float v = static_cast<float>((rng.unit() * 2.0 - 1.0) * 1.5);
            const float edgeValues[] = {8.0f, -8.0f, -0.0f, 1e-40f, -1e-45f, 1.0f, -1.0f};
            if (i < 7)
                v = edgeValues[i];
            uint32_t bits;
            std::memcpy(&bits, &v, 4);
            append32(d, bits);
        } else {
            // Random doubles lie within ±7.99, with the first six samples replaced by the listed
            // edge values.
            double v = (rng.unit() * 2.0 - 1.0) * 7.99;
            const double edgeValues[] = {8.0, -8.0, -0.0, 1e-300, 0.1, 3.0000001192092896};
            if (i < 6)
                v = edgeValues[i];
            uint64_t bits;
            std::memcpy(&bits, &v, 8);
            // The 64-bit pattern is written as two little-endian words, low word first.
            append32(d, static_cast<uint32_t>(bits));
            append32(d, static_cast<uint32_t>(bits >> 32));
        }
    }
    return d;
}

// Only a fmt chunk and a data chunk, with no other chunks, so the data offset of 44 applies to
// every file built here without a sub-format.
Bytes plainWav(const Fmt& f, size_t frames, uint64_t seed) {
    return riff({fmtChunk(f), chunk("data", samples(f, frames, seed))});
}

// Replaces the 4 bytes at `at` with `v` (little-endian).
void put32(Bytes& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k)
        b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

// Replaces the 4 bytes at `at` with the float `v` (little-endian).
void putFloat(Bytes& b, size_t at, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    put32(b, at, bits);
}

// ---- loading ------------------------------------------------------------------

std::string loadOutcome(const std::string& path) {
    try {
        return describe(ensemble::loadAudioFile(path));
    } catch (const std::runtime_error& e) {
        return std::string("refused: ") + e.what();
    }
}

// The same as `loadOutcome`, but it decodes the bytes in memory as MP3, without going through a
// file.
std::string decodeOutcome(const Bytes& bytes) {
    try {
        return describe(ensemble::decodeMp3(bytes));
    } catch (const std::runtime_error& e) {
        return std::string("refused: ") + e.what();
    }
}

// Several rows share one hash because they carry the same `data24` samples in different chunk
// layouts. Each of those layouts must yield the identical audio.
const std::map<std::string, std::string> kWavPins = {
    {"pcm16 stereo 44100", "44100 Hz, 300007 frames, be8ad2ba53a25da7"},
    {"pcm16 mono 22050", "22050 Hz, 300007 frames, 70c4f8d8712375bd"},
    {"pcm24 stereo 48000", "48000 Hz, 300007 frames, 5fd9bf6e20b539f8"},
    {"pcm24 mono 96000 odd size", "96000 Hz, 300007 frames, 447323d91f299619"},
    {"pcm32 stereo 32000", "32000 Hz, 300007 frames, aca9c27d1cb48d07"},
    {"pcm32 mono 16000", "16000 Hz, 20001 frames, df41f45d95856aeb"},
    {"float32 stereo 44100", "44100 Hz, 300007 frames, a38be0f873400cee"},
    {"float32 mono 44100", "44100 Hz, 50000 frames, d0885b2448fa7384"},
    {"float64 stereo 48000", "48000 Hz, 300007 frames, c0aace453dbab7ef"},
    {"float64 mono 16000", "16000 Hz, 30000 frames, 00d1d7f24c6d9ed3"},
    {"extensible pcm16", "44100 Hz, 70000 frames, c43ed0703b53a902"},
    {"extensible pcm24", "44100 Hz, 300007 frames, 8d988ea19f3bec81"},
    {"extensible pcm32", "44100 Hz, 70000 frames, e72cf06554a5ad0c"},
    {"extensible float32", "44100 Hz, 70000 frames, 7e6bb53b6989dc45"},
    {"extensible float64 mono", "44100 Hz, 70000 frames, 008b754e7e0d9a97"},
    {"chunks before and after data", "44100 Hz, 100003 frames, 5106a9e546cb9f11"},
    {"data before fmt", "44100 Hz, 100003 frames, 5106a9e546cb9f11"},
    {"later fmt and data replace earlier ones", "44100 Hz, 100003 frames, 5106a9e546cb9f11"},
    {"odd data without pad byte at the end", "44100 Hz, 44101 frames, fc5be514e533021c"},
    {"odd data with pad byte then a chunk", "44100 Hz, 44101 frames, fc5be514e533021c"},
    {"twenty thousand small chunks after the data", "44100 Hz, 100003 frames, 5106a9e546cb9f11"},
    {"riff size too large", "44100 Hz, 100003 frames, 5106a9e546cb9f11"},
    {"riff size too small", "44100 Hz, 100003 frames, 5106a9e546cb9f11"},
    {"data size beyond the end", "refused: WAV incompleto o danado."},
    {"data size short, rest read as chunks", "refused: WAV incompleto o danado."},
    {"data size short, rest a chunk", "44100 Hz, 99003 frames, 2da1a59dd321dd7d"},
    {"streaming placeholder data size", "refused: WAV incompleto o danado."},
    {"not a whole number of frames", "refused: WAV no admitido: mono/estereo, 16-96 kHz, PCM 16/24/32 o float."},
    {"too short: 4409 frames", "refused: Importa una frase entre 0.1 y 600 segundos."},
    {"shortest: 4410 frames", "44100 Hz, 4410 frames, e5292b17520eb11f"},
    {"float32 NaN in the last sample", "refused: El WAV contiene valores invalidos o nivel extremo."},
    {"float32 8.5 at the first MiB boundary", "refused: El WAV contiene valores invalidos o nivel extremo."},
    {"float32 -inf early", "refused: El WAV contiene valores invalidos o nivel extremo."},
    {"float64 just above 8 in the last sample", "refused: El WAV contiene valores invalidos o nivel extremo."},
};

// The "id3 tags at both ends" row has the same hash as "cbr 128 stereo 44100": tags around the
// stream must not change one sample. Likewise 14400000 frames is exactly 600 s at 24 kHz.
const std::map<std::string, std::string> kMp3Pins = {
    {"cbr 128 stereo 44100", "44100 Hz, 132317 frames, 624990a71566b1ce"},
    {"cbr 64 mono 16000", "16000 Hz, 32005 frames, e4ce57e0ef51e521"},
    {"cbr 96 stereo 22050", "22050 Hz, 44100 frames, f8e06368da27d7c6"},
    {"cbr 160 stereo 48000", "48000 Hz, 96999 frames, 47d85f24b172faf1"},
    {"vbr stereo 44100", "44100 Hz, 132300 frames, 9ceb9943cdfd1ade"},
    {"abr mono 32000", "32000 Hz, 64000 frames, 26242438085709e9"},
    {"no info frame", "44100 Hz, 89856 frames, e530373a9a5cd69d"},
    {"shortest: 1600 frames at 16000", "16000 Hz, 1600 frames, 238d6b296a99b121"},
    {"too short: 1599 frames at 16000", "refused: MP3 vacio o demasiado corto."},
    {"8000 Hz refused", "refused: MP3 no admitido: mono/estereo, 16-96 kHz."},
    {"two streams joined", "44100 Hz, 267101 frames, 181b69bc1228c2fc"},
    {"stereo then mono", "refused: El MP3 cambia de formato; conviertelo a WAV."},
    {"damaged rest", "44100 Hz, 65711 frames, fdc417853bf5dd57"},
    {"id3 tags at both ends", "44100 Hz, 132317 frames, 624990a71566b1ce"},
    {"info frame declares a third of the frames", "44100 Hz, 132300 frames, a2800d92463b8e1a"},
    {"info frame declares four times the frames", "44100 Hz, 132527 frames, da4324057f461480"},
    {"info frame declares 2^31 frames", "44100 Hz, 132527 frames, da4324057f461480"},
    {"info frame declares five times the bytes", "44100 Hz, 132300 frames, b0e461687294bbf5"},
    {"lying info frame, then another stream", "44100 Hz, 267084 frames, 8e5cc559bf6206ef"},
    {"ten minutes exactly", "24000 Hz, 14400000 frames, 779fe1aeb96f03cc"},
    {"ten minutes and one frame", "refused: Importa audio de hasta 10 minutos."},
};

// Stretch rows carry a sample rate in their text because they use `describe`. Set rows use
// `describeSet`, which reports frames and pads instead.
const std::map<std::string, std::string> kGenerationPins = {
    {"ratio 1", "264600 frames, 8 pads, f390557d2124657c"},
    {"ratio 1.25, +3 semitones, 16 cuts", "330750 frames, 16 pads, 8bd969fa1e4a5ad2"},
    {"ratio 0.8, -5 semitones, 4 cuts, cortes", "141120 frames, 4 pads, 26383d60b65b61b2"},
    {"ratio 1, +7 semitones, contratiempo, length 60", "176400 frames, 8 pads, 69439b5f9e48ea5f"},
    {"ratio 1.6, reverse, tone -70, cortes seed 9", "211680 frames, 8 pads, 28d585cee11a1f0b"},
    {"ratio 0.5, tone 80, length 25, fade 0", "66150 frames, 8 pads, 3b2510e4a1568a87"},
    {"96 kHz song resampled, ratio 1.1, -2 semitones", "137280 frames, 8 pads, 3d8fd5acd898bc61"},
    {"96 kHz song resampled, ratio 1", "144000 frames, 16 pads, 4b7e4eb40623b69c"},
    {"stretch 1 frames, ratio 0.750000", "44100 Hz, 1 frames, c06966be7b497ac1"},
    {"stretch 1 frames, ratio 1.500000", "44100 Hz, 2 frames, 7c5895c5b69f1b27"},
    {"stretch 7 frames, ratio 0.750000", "44100 Hz, 5 frames, ae5f2d593768e149"},
    {"stretch 7 frames, ratio 1.500000", "44100 Hz, 11 frames, f34a82d542f52215"},
    {"stretch 100 frames, ratio 0.750000", "44100 Hz, 75 frames, 4a5c8109f0eb0995"},
    {"stretch 100 frames, ratio 1.500000", "44100 Hz, 150 frames, 88880d13ac8a696c"},
    {"stretch 1023 frames, ratio 0.750000", "44100 Hz, 767 frames, a95a9d2987295006"},
    {"stretch 1023 frames, ratio 1.500000", "44100 Hz, 1535 frames, 8ddf456c060b4d45"},
    {"stretch 1025 frames, ratio 0.750000", "44100 Hz, 769 frames, 1a98724a76246daf"},
    {"stretch 1025 frames, ratio 1.500000", "44100 Hz, 1538 frames, 54ee5a39fa0ff31a"},
    {"stretch 3000 frames, ratio 0.750000", "44100 Hz, 2250 frames, f413baa39a47d727"},
    {"stretch 3000 frames, ratio 1.500000", "44100 Hz, 4500 frames, 41b3a4346f17a27e"},
};

} // namespace

TEST(PinnedResults, WavEncodingsAndChunkLayouts) {
    TempDir dir;
    struct Row {
        std::string name;
        Bytes file;
    };
    std::vector<Row> rows;
    // Sizes chosen so that the data crosses several 1 MiB boundaries at
    // positions that are not a whole number of frames.
    const size_t big = 300007;
    rows.push_back({"pcm16 stereo 44100", plainWav({1, 2, 44100, 16}, big, 1)});
    rows.push_back({"pcm16 mono 22050", plainWav({1, 1, 22050, 16}, big, 2)});
    rows.push_back({"pcm24 stereo 48000", plainWav({1, 2, 48000, 24}, big, 3)});
    rows.push_back({"pcm24 mono 96000 odd size", plainWav({1, 1, 96000, 24}, big, 4)});
    rows.push_back({"pcm32 stereo 32000", plainWav({1, 2, 32000, 32}, big, 5)});
    rows.push_back({"pcm32 mono 16000", plainWav({1, 1, 16000, 32}, 20001, 6)});
    rows.push_back({"float32 stereo 44100", plainWav({3, 2, 44100, 32}, big, 7)});
    rows.push_back({"float32 mono 44100", plainWav({3, 1, 44100, 32}, 50000, 8)});
    rows.push_back({"float64 stereo 48000", plainWav({3, 2, 48000, 64}, big, 9)});
    rows.push_back({"float64 mono 16000", plainWav({3, 1, 16000, 64}, 30000, 10)});
    // The extensible rows: sub-format 1 carries integer samples and 3 carries floats, whatever the
    // tag field says.
    rows.push_back({"extensible pcm16", plainWav({1, 2, 44100, 16, 1}, 70000, 11)});
    rows.push_back({"extensible pcm24", plainWav({1, 2, 44100, 24, 1}, big, 12)});
    rows.push_back({"extensible pcm32", plainWav({1, 2, 44100, 32, 1}, 70000, 13)});
    rows.push_back({"extensible float32", plainWav({1, 2, 44100, 32, 3}, 70000, 14)});
    rows.push_back({"extensible float64 mono", plainWav({1, 1, 44100, 64, 3}, 70000, 15)});

    const Fmt s24{1, 2, 44100, 24};
    // One sample block is shared by the layout rows below, which is why their pins are equal.
    const Bytes data24 = samples(s24, 100003, 16);
    // A chunk of 777 bytes, an odd length, placed both before the fmt chunk and after the data.
    const Bytes odd(777, 0x5A);
    rows.push_back({"chunks before and after data",
                    riff({chunk("LIST", odd), chunk("JUNK", Bytes(4093, 1)), fmtChunk(s24), chunk("data", data24),
                          chunk("LIST", odd), chunk("id3 ", Bytes(10, 2))})});
    // The chunk order is reversed here, yet the pin equals that of the normal order.
    rows.push_back({"data before fmt", riff({chunk("data", data24), fmtChunk(s24)})});
    // An earlier 16 kHz mono pair comes first; the pin shows that only the later fmt and data are
    // used.
    rows.push_back({"later fmt and data replace earlier ones",
                    riff({fmtChunk({1, 1, 16000, 16}), chunk("data", samples({1, 1, 16000, 16}, 5000, 17)),
                          fmtChunk(s24), chunk("data", data24)})});
    {
        // 44101 mono frames of 3 bytes make 132303 bytes, an odd count, so the pad-byte rule comes
        // into play.
        Bytes oddData = samples({1, 1, 44100, 24}, 44101, 18); // odd byte count
        rows.push_back({"odd data without pad byte at the end",
                        riff({fmtChunk({1, 1, 44100, 24}), chunk("data", oddData, false)})});
        rows.push_back({"odd data with pad byte then a chunk",
                        riff({fmtChunk({1, 1, 44100, 24}), chunk("data", oddData), chunk("cue ", Bytes(24, 3))})});
    }
    {
        // Many small chunks after the data: the walk visits every one.
        std::vector<Bytes> chunks = {fmtChunk(s24), chunk("data", data24)};
        // Chunk sizes cycle through 0 to 6 bytes, so odd and even lengths alternate across the
        // 20000 chunks.
        for (int i = 0; i < 20000; ++i)
            chunks.push_back(chunk("junk", Bytes(static_cast<size_t>(i % 7), static_cast<uint8_t>(i))));
        rows.push_back({"twenty thousand small chunks after the data", riff(chunks)});
    }

    // Declared sizes that lie.
    rows.push_back({"riff size too large", riff({fmtChunk(s24), chunk("data", data24)}, "WAVE", 1000000)});
    rows.push_back({"riff size too small", riff({fmtChunk(s24), chunk("data", data24)}, "WAVE", -300000)});
    {
        Bytes b = riff({fmtChunk(s24), chunk("data", data24)});
        // The data chunk's size field: 12 bytes of RIFF header, 24 of fmt chunk, then 4 bytes of
        // "data".
        const size_t sizeAt = 12 + 24 + 4;
        // Declares 6 more bytes than the file holds.
        put32(b, sizeAt, static_cast<uint32_t>(data24.size() + 6));
        rows.push_back({"data size beyond the end", b});
        // 6000 bytes fewer, which is 1000 frames of 6 bytes each.
        const uint32_t smaller = static_cast<uint32_t>(data24.size() - 6 * 1000);
        put32(b, sizeAt, smaller);
        // The same buffer `b`, with its size field now overwritten. The 6000 trailing sample bytes
        // must then be parsed as chunk headers, and the pin expects a refusal.
        rows.push_back({"data size short, rest read as chunks", b});
        // In a fresh copy, the first 8 of the cut-off 6000 bytes become a "pad " header declaring
        // 5992 bytes. The chunk ends exactly at the file's end, and the pin gives 100003 − 1000 =
        // 99003 frames.
        Bytes c = riff({fmtChunk(s24), chunk("data", data24)});
        Bytes tail;
        appendText(tail, "pad ");
        append32(tail, 6 * 1000 - 8);
        // A data chunk declaring 1000 frames fewer, followed by a chunk header
        // that covers those bytes exactly.
        put32(c, sizeAt, smaller);
        // The first byte after the shortened data: 12 + 24 + 8 + smaller.
        std::copy(tail.begin(), tail.end(), c.begin() + static_cast<long>(12 + 24 + 8 + smaller));
        rows.push_back({"data size short, rest a chunk", c});
        Bytes streaming = riff({fmtChunk(s24), chunk("data", data24)});
        put32(streaming, sizeAt, 0xFFFFFFFFu);
        rows.push_back({"streaming placeholder data size", streaming});
    }

    // Refusals, each after the checks before it.
    rows.push_back({"not a whole number of frames",
                    riff({fmtChunk(s24), chunk("data", Bytes(data24.begin(), data24.end() - 2))})});
    // 4410 frames is 0.1 s at 44.1 kHz. One frame below that is refused, and exactly 4410 is
    // accepted.
    rows.push_back({"too short: 4409 frames", plainWav({1, 2, 44100, 16}, 4409, 19)});
    rows.push_back({"shortest: 4410 frames", plainWav({1, 2, 44100, 16}, 4410, 19)});
    {
        const Fmt f32{3, 2, 44100, 32};
        Bytes b = plainWav(f32, big, 20);
        const size_t dataAt = 12 + 24 + 8;
        // A float32 stereo frame is 8 bytes. The offset 8 × (big − 1) + 4 is the right channel of
        // the last frame, the very last sample.
        putFloat(b, dataAt + 8 * (big - 1) + 4, std::numeric_limits<float>::quiet_NaN());
        rows.push_back({"float32 NaN in the last sample", b});
        Bytes c = plainWav(f32, big, 20);
        // Set 1048572 bytes into the data.
        putFloat(c, dataAt + 1048576 - 4, 8.5f); // the last sample of the first MiB of the file
        rows.push_back({"float32 8.5 at the first MiB boundary", c});
        Bytes d = plainWav(f32, big, 20);
        // 8 × 5 bytes in is the left channel of frame 5.
        putFloat(d, dataAt + 8 * 5, -std::numeric_limits<float>::infinity());
        rows.push_back({"float32 -inf early", d});
    }
    {
        Bytes b = plainWav({3, 2, 44100, 64}, 5000, 21);
        const double bad = 8.000001;
        uint64_t bits;
        std::memcpy(&bits, &bad, 8);
        // Float64 stereo frames are 16 bytes. Frame 4999 plus 8 is the right channel of the last
        // frame, written as two little-endian words.
        const size_t at = 12 + 24 + 8 + 16 * 4999 + 8;
        put32(b, at, static_cast<uint32_t>(bits));
        put32(b, at + 4, static_cast<uint32_t>(bits >> 32));
        rows.push_back({"float64 just above 8 in the last sample", b});
    }

    // Each row overwrites the same file before it is loaded.
    for (const Row& row : rows) {
        const std::string path = dir.file("song.wav");
        writeBytes(path, row.file);
        expectPinned(kWavPins, row.name, loadOutcome(path));
    }
}

TEST(PinnedResults, Mp3Files) {
    TempDir dir;
    auto encode = [&](const Mp3Recipe& r) { return encodeMp3(dir, r); };
    struct Row {
        std::string name;
        Bytes file;
    };
    std::vector<Row> rows;
    // 17 samples beyond three seconds. The pin's 132317 frames equals the 132300 + 17 input
    // frames.
    const Bytes cbr = encode({44100, 2, 44100 * 3 + 17, 128, false, ""});
    rows.push_back({"cbr 128 stereo 44100", cbr});
    rows.push_back({"cbr 64 mono 16000", encode({16000, 1, 16000 * 2 + 5, 64, false, ""})});
    rows.push_back({"cbr 96 stereo 22050", encode({22050, 2, 22050 * 2, 96, false, ""})});
    rows.push_back({"cbr 160 stereo 48000", encode({48000, 2, 48000 * 2 + 999, 160, false, ""})});
    rows.push_back({"vbr stereo 44100", encode({44100, 2, 44100 * 3, 128, false, "-V 2"})});
    rows.push_back({"abr mono 32000", encode({32000, 1, 32000 * 2, 96, false, "--abr 96"})});
    // The "-t" option leaves out the info frame. The pin's 89856 frames is 78 × 1152, a whole
    // number of MP3 frames, rather than the 88200 encoded.
    const Bytes noInfo = encode({44100, 2, 44100 * 2, 128, false, "-t"});
    rows.push_back({"no info frame", noInfo});
    // 1600 frames is 0.1 s at 16 kHz; one frame less is refused as too short.
    rows.push_back({"shortest: 1600 frames at 16000", encode({16000, 1, 1600, 64, false, ""})});
    rows.push_back({"too short: 1599 frames at 16000", encode({16000, 1, 1599, 64, false, ""})});
    rows.push_back({"8000 Hz refused", encode({8000, 1, 4000, 32, false, ""})});
    rows.push_back({"two streams joined", cat(cbr, cbr)});
    rows.push_back({"stereo then mono", cat(cbr, encode({44100, 1, 22050, 64, false, ""}))});
    // The first half of the stream, followed by 5000 zero bytes.
    rows.push_back({"damaged rest", cat(Bytes(cbr.begin(), cbr.begin() + static_cast<long>(cbr.size() / 2)),
                                        Bytes(5000, 0))});
    {
        // An ID3v2.3 header: "ID3", version 3, flags 0 and four size bytes. It holds a TIT2 frame
        // of 8 bytes (an encoding byte plus "Cancion") and 300 bytes of padding.
        Bytes id3v2;
        appendText(id3v2, "ID3");
        id3v2.insert(id3v2.end(), {3, 0, 0, 0, 0, 0, 0});
        appendText(id3v2, "TIT2");
        id3v2.insert(id3v2.end(), {0, 0, 0, 8, 0, 0, 0});
        appendText(id3v2, "Cancion");
        id3v2.resize(id3v2.size() + 300, 0);
        // The tag size counts the bytes after the 10-byte header, 7 bits per byte. Here 328 − 10 =
        // 318, stored as 2 (318 >> 7) and 62 (318 & 0x7F); the two upper bytes stay 0.
        const size_t body = id3v2.size() - 10;
        id3v2[8] = static_cast<uint8_t>((body >> 7) & 0x7F);
        id3v2[9] = static_cast<uint8_t>(body & 0x7F);
        Bytes id3v1;
        appendText(id3v1, "TAG");
        id3v1.resize(128, 'x');
        rows.push_back({"id3 tags at both ends", cat(cat(id3v2, cbr), id3v1)});
    }
    {
        // The LAME/Xing info frame declares a frame count and a byte count;
        // here they lie, both ways.
        const Bytes vbr = encode({44100, 2, 44100 * 3, 128, false, "-V 4"});
        // Finds the first "Xing" or "Info" marker within the first 2000 bytes. A position of 0
        // means none was found.
        size_t xing = 0;
        for (size_t i = 0; i + 8 < vbr.size() && i < 2000; ++i)
            if (std::memcmp(vbr.data() + i, "Xing", 4) == 0 || std::memcmp(vbr.data() + i, "Info", 4) == 0) {
                xing = i;
                break;
            }
        ASSERT_NE(xing, 0u);
        // The last flags byte: bit 0 marks the frame count as present, stored big-endian at +8,
        // and bit 1 marks the byte count, at +12.
        ASSERT_EQ(vbr[xing + 7] & 3, 3); // frames and bytes present
        auto be32 = [](const uint8_t* p) {
            return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
        };
        // Writes big-endian, unlike `put32`, because the info frame's fields are big-endian.
        auto put = [](Bytes& b, size_t at, uint32_t v) {
            for (int k = 0; k < 4; ++k)
                b[at + k] = static_cast<uint8_t>(v >> (24 - 8 * k));
        };
        const uint32_t frames = be32(vbr.data() + xing + 8);
        const uint32_t bytes = be32(vbr.data() + xing + 12);
        Bytes fewer = vbr, more = vbr, hugeCount = vbr, bytesLie = vbr;
        put(fewer, xing + 8, frames / 3);
        put(more, xing + 8, frames * 4);
        put(hugeCount, xing + 8, 0x7FFFFFFF);
        put(bytesLie, xing + 12, bytes * 5);
        rows.push_back({"info frame declares a third of the frames", fewer});
        rows.push_back({"info frame declares four times the frames", more});
        rows.push_back({"info frame declares 2^31 frames", hugeCount});
        rows.push_back({"info frame declares five times the bytes", bytesLie});
        rows.push_back({"lying info frame, then another stream", cat(fewer, cbr)});
    }
    {
        // Ten minutes exactly, and one MP3 frame more: copies of one silent
        // self-contained frame (24 kHz mono, no reservoir, no info frame).
        const Bytes seed = encode({24000, 1, 24000, 8, true, "-t --nores"});
        const size_t frameBytes = 24;
        ASSERT_EQ(seed.size() % frameBytes, 0u);
        // Takes the eleventh frame of the encoded stream, not the first.
        const Bytes frame(seed.begin() + 10 * frameBytes, seed.begin() + 11 * frameBytes);
        Bytes stream;
        for (int i = 0; i < 25000; ++i)
            stream.insert(stream.end(), frame.begin(), frame.end());
        rows.push_back({"ten minutes exactly", stream});
        stream.insert(stream.end(), frame.begin(), frame.end());
        rows.push_back({"ten minutes and one frame", stream});
    }

    for (const Row& row : rows) {
        expectPinned(kMp3Pins, row.name, decodeOutcome(row.file));
        // Through the file loader too (an MP3 goes by content, not name).
        const std::string path = dir.file("song.wav");
        writeBytes(path, row.file);
        const std::string viaFile = loadOutcome(path);
        // The loader's result is compared with in-memory decoding only for files of at least 44
        // bytes.
        if (row.file.size() >= 44) {
            EXPECT_EQ(viaFile, decodeOutcome(row.file)) << row.name;
        }
    }
}

namespace {

// Something music-like and deterministic: clicks on a grid, a bass and a
// chord, a little noise, slightly different per channel.
ensemble::Audio musicLike(uint32_t rate, double seconds) {
    // The noise comes from a fixed seed, so every call with the same rate and length returns the
    // same samples.
    ensemble::Audio a;
    a.sampleRate = rate;
    // Truncated, so 7 s at 44.1 kHz gives 308700 frames.
    const size_t frames = static_cast<size_t>(seconds * rate);
    a.samples.resize(2 * frames);
    Rng rng(77);
    const double pi = 3.14159265358979323846;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        // A decaying 60 Hz burst restarts every 0.5 s. A shorter noise burst restarts every 0.25
        // s, and the bass changes pitch halfway through.
        const double inBeat = std::fmod(t, 0.5);
        const double kick = std::exp(-inBeat * 30.0) * std::sin(2 * pi * 60.0 * inBeat);
        const double noise = (rng.unit() * 2.0 - 1.0) * std::exp(-std::fmod(t, 0.25) * 200.0);
        const double bass = 0.3 * std::sin(2 * pi * (t < seconds / 2 ? 55.0 : 65.41) * t);
        const double chord = 0.1 * (std::sin(2 * pi * 261.63 * t) + std::sin(2 * pi * 392.0 * t));
        a.samples[2 * i] = static_cast<float>(0.6 * kick + 0.2 * noise + bass + chord);
        a.samples[2 * i + 1] = static_cast<float>(0.6 * kick + 0.15 * noise + bass + 0.8 * chord);
    }
    return a;
}

// Hashes every variant, then the pad count and each pad, then each order together with its length.
// A change in any part changes the pin. Only variant 0's frame count appears in the text, so
// `variants` must not be empty.
std::string describeSet(const ensemble::GeneratedSet& set) {
    Fnv f;
    for (const ensemble::Audio& v : set.variants)
        f.audio(v);
    f.u64(set.pads.size());
    for (const ensemble::Audio& p : set.pads)
        f.audio(p);
    for (const auto& order : set.orders) {
        f.u64(order.size());
        for (uint32_t k : order)
            f.u32(k);
    }
    return std::to_string(set.variants[0].frames()) + " frames, " + std::to_string(set.pads.size()) + " pads, " +
           hex(f.h);
}

} // namespace

TEST(PinnedResults, GeneratedSets) {
    const ensemble::Audio song44 = musicLike(44100, 7.0);
    const ensemble::Audio song96 = musicLike(96000, 3.0);
    struct Row {
        std::string name;
        const ensemble::Audio* song;
        ensemble::ParamSnapshot p;
    };
    auto params = [](float start, float end, float sourceBpm, float tempo, float pitch) {
        ensemble::ParamSnapshot p;
        p.start = start;
        p.end = end;
        p.source_bpm = sourceBpm;
        p.tempo = tempo;
        p.pitch = pitch;
        return p;
    };
    std::vector<Row> rows;
    // In every row's name, the ratio equals source_bpm divided by tempo: for example 125 / 100 =
    // 1.25 and 160 / 100 = 1.6.
    rows.push_back({"ratio 1", &song44, params(0.5f, 6.5f, 100, 100, 0)});
    rows.push_back({"ratio 1.25, +3 semitones, 16 cuts", &song44, params(0.25f, 6.25f, 125, 100, 3)});
    rows.back().p.slices = 2;
    rows.push_back({"ratio 0.8, -5 semitones, 4 cuts, cortes", &song44, params(1.0f, 5.0f, 80, 100, -5)});
    rows.back().p.slices = 0;
    rows.back().p.mode = 1;
    rows.back().p.seed = 12345;
    rows.push_back({"ratio 1, +7 semitones, contratiempo, length 60", &song44, params(0.0f, 4.0f, 100, 100, 7)});
    rows.back().p.mode = 2;
    rows.back().p.length = 60;
    rows.back().p.fade = 40;
    rows.push_back({"ratio 1.6, reverse, tone -70, cortes seed 9", &song44, params(2.0f, 5.0f, 160, 100, 0)});
    rows.back().p.reverse = 1;
    rows.back().p.tone = -70;
    rows.back().p.mode = 1;
    rows.back().p.seed = 9;
    rows.push_back({"ratio 0.5, tone 80, length 25, fade 0", &song44, params(3.0f, 6.0f, 50, 100, 0)});
    rows.back().p.tone = 80;
    rows.back().p.length = 25;
    rows.back().p.fade = 0;
    rows.push_back({"96 kHz song resampled, ratio 1.1, -2 semitones", &song96, params(0.2f, 2.8f, 110, 100, -2)});
    rows.push_back({"96 kHz song resampled, ratio 1", &song96, params(0.0f, 3.0f, 100, 100, 0)});
    rows.back().p.slices = 2;
    rows.back().p.mode = 2;

    for (const Row& row : rows) {
        std::string got;
        try {
            // A refusal is pinned as text, as with loading, rather than ending the test.
            got = describeSet(ensemble::generateSet(*row.song, row.p, nullptr, nullptr));
        } catch (const std::runtime_error& e) {
            got = std::string("refused: ") + e.what();
        }
        expectPinned(kGenerationPins, row.name, got);
    }

    // The stretch alone on inputs of a few frames, where the library gives
    // fewer frames than the exact length and the tail is completed.
    for (size_t frames : {1u, 7u, 100u, 1023u, 1025u, 3000u}) {
        ensemble::Audio clip = musicLike(44100, 0.1);
        clip.samples.resize(2 * frames);
        for (const double ratio : {0.75, 1.5}) {
            // std::to_string of a double prints six decimals, which is why the pin names read
            // "0.750000" and "1.500000".
            const std::string name = "stretch " + std::to_string(frames) + " frames, ratio " + std::to_string(ratio);
            expectPinned(kGenerationPins, name, describe(ensemble::stretchAndTranspose(clip, ratio, 2.0f, nullptr)));
        }
    }
}

// The level check works in lanes of eight samples with a scalar rest: a
// non-finite sample or the peak is found wherever it sits, in variants of
// any length, and the scaling reaches every sample.
TEST(PinnedResults, LevelCheckSeesEverySample) {
    // The lengths sit around multiples of 8 (7/8/9, 15/16/17, 31). The bad sample therefore lands
    // in full lanes as well as in the scalar rest.
    for (size_t length : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 31u}) {
        for (size_t at = 0; at < length; ++at) {
            SCOPED_TRACE("length " + std::to_string(length) + ", at " + std::to_string(at));
            auto makeSet = [&] {
                ensemble::GeneratedSet set;
                for (ensemble::Audio& v : set.variants)
                    v.samples.assign(length, 0.25f);
                set.pads.resize(2);
                for (ensemble::Audio& p : set.pads)
                    p.samples.assign(length, -0.5f);
                return set;
            };
            // The first and the fourth variant: 0, then 3.
            for (size_t variant = 0; variant < 4; variant += 3) {
                for (float bad : {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity()}) {
                    ensemble::GeneratedSet set = makeSet();
                    set.variants[variant].samples[at] = bad;
                    // Both a NaN and −infinity must be rejected by throwing, at every position of
                    // every tested length.
                    EXPECT_THROW(ensemble::checkAndLimitLevel(set), std::runtime_error);
                }
            }
            // The peak is the pad's −1.96. A variant sample just below 1.96 sits elsewhere; that
            // one sample is left out of the check below.
            ensemble::GeneratedSet set = makeSet();
            set.pads[1].samples[at] = -1.96f;
            set.variants[2].samples[at] = std::nextafter(1.96f, 0.0f);
            ensemble::checkAndLimitLevel(set);
            // The scale is 0.98 / 1.96 = 0.5, so −1.96 becomes −0.98. The expected values use the
            // same float expression, so the check requires exactly that product.
            EXPECT_EQ(set.pads[1].samples[at], -1.96f * (0.98f / 1.96f));
            for (const ensemble::Audio& v : set.variants) {
                for (size_t i = 0; i < length; ++i) {
                    if (!(&v == &set.variants[2] && i == at)) {
                        // Every other variant sample must be scaled, 0.25 to 0.125, so the scaling
                        // reaches every sample.
                        ASSERT_EQ(v.samples[i], 0.25f * (0.98f / 1.96f));
                    }
                }
            }
            // The last sample of the first pad, which falls in the scalar rest for lengths that
            // are not a multiple of 8.
            EXPECT_EQ(set.pads[0].samples[length - 1], -0.5f * (0.98f / 1.96f));
        }
    }
}

// Moving the clip in gives the same result as passing it by reference; with
// ratio 1 and 0 semitones the very samples come back.
TEST(PinnedResults, StretchOfAMovedClip) {
    const ensemble::Audio clip = musicLike(44100, 0.5);
    for (const double ratio : {1.0, 1.3}) {
        // Ratio 1.3 is paired with −4 semitones. Ratio 1 is paired with 0 semitones, the case in
        // which the input comes back unchanged.
        const ensemble::Audio byReference = ensemble::stretchAndTranspose(clip, ratio, ratio == 1.0 ? 0.0f : -4.0f, nullptr);
        ensemble::Audio moved = clip;
        // The buffer's address is taken before the move, so the result can be checked against it.
        const float* storage = moved.samples.data();
        const ensemble::Audio byMove =
            ensemble::stretchAndTranspose(std::move(moved), ratio, ratio == 1.0 ? 0.0f : -4.0f, nullptr);
        EXPECT_EQ(byMove.sampleRate, byReference.sampleRate);
        EXPECT_EQ(byMove.samples, byReference.samples);
        if (ratio == 1.0) {
            EXPECT_EQ(byMove.samples, clip.samples);
            // At ratio 1 and 0 semitones, the moved-in buffer itself is returned: the same
            // storage, not a copy.
            EXPECT_EQ(byMove.samples.data(), storage); // handed back, not copied
        }
    }
}
