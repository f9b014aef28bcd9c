// SPDX-License-Identifier: GPL-3.0-or-later
#include "test_song.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace hzhost {

TempDir::TempDir()
{
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable buffer; on
    // success it holds the path of the folder it created.
    std::string pattern = (std::filesystem::temp_directory_path() / "hz-host-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    // The error_code overload keeps removal from throwing out of the destructor; a folder already
    // gone, or one that fails to go, is simply left as it is.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

namespace {

// Writes the low byte first, so the file is little-endian whatever the host's byte order; put32
// does the same with four bytes.
void put16(std::ofstream& out, uint16_t v)
{
    const char b[2] = {char(v & 0xff), char(v >> 8)};
    out.write(b, 2);
}

void put32(std::ofstream& out, uint32_t v)
{
    const char b[4] = {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char(v >> 24)};
    out.write(b, 4);
}

} // namespace

void writeTestSong(const std::string& path, double seconds, uint32_t sampleRate, double bpm)
{
    // Example: 2 s at 48000 Hz gives 96000 frames; at 120 bpm a beat is 60 / 120 × 48000 = 24000
    // frames, though in general it need not be whole.
    const auto frames = static_cast<uint32_t>(seconds * sampleRate);
    const double beatFrames = 60.0 / bpm * sampleRate;
    const double pi = 3.14159265358979323846;

    std::vector<int16_t> samples(size_t(frames) * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        const double t = double(i) / sampleRate;
        // Seconds since the last beat; the accent decays as exp(-30 × that), so 0.1 s after a beat
        // it is down to about 5%.
        const double sinceBeat = std::fmod(double(i), beatFrames) / sampleRate;
        const double accent = std::exp(-sinceBeat * 30.0) * std::sin(2 * pi * 880.0 * t);
        // Peaks stay under 0.25 + 0.6 = 0.85, so both the left channel and the right (0.9 of the
        // left) fit in 16 bits without clipping.
        const double v = 0.25 * std::sin(2 * pi * 220.0 * t) + 0.6 * accent;
        samples[2 * size_t(i)] = static_cast<int16_t>(std::lround(v * 32767.0));
        samples[2 * size_t(i) + 1] = static_cast<int16_t>(std::lround(v * 0.9 * 32767.0));
    }

    std::ofstream out(path, std::ios::binary);
    if (!out)
        throw std::runtime_error("cannot write " + path);
    // Four bytes a frame: two channels of 16 bits each; the RIFF size counts the 36 header bytes
    // after it plus the data.
    const uint32_t dataBytes = frames * 4;
    out.write("RIFF", 4);
    put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 2);
    put32(out, sampleRate);
    // Byte rate and block align both follow from 2 channels × 2 bytes.
    put32(out, sampleRate * 4);
    put16(out, 4);
    put16(out, 16);
    out.write("data", 4);
    put32(out, dataBytes);
    for (int16_t s : samples)
        put16(out, static_cast<uint16_t>(s));
    if (!out)
        throw std::runtime_error("short write to " + path);
}

void writeLongMp3(const std::string& path)
{
    // Both helper files sit next to the target and are removed once the encoded seed has been read
    // back.
    const std::string raw = path + ".raw", seed = path + ".seed.mp3";
    {
        std::ofstream out(raw, std::ios::binary);
        for (int i = 0; i < 48000; ++i) {
            const double v = 12000.0 * std::sin(2.0 * 3.141592653589793 * 440.0 * i / 48000.0);
            put16(out, static_cast<uint16_t>(static_cast<int16_t>(v)));
            put16(out, static_cast<uint16_t>(static_cast<int16_t>(v / 2)));
        }
    }
    // Raw little-endian signed 16-bit input at 48 kHz; -t leaves out the info frame and --nores
    // the bit reservoir, so each frame decodes on its own and can be repeated.
    const std::string cmd = "lame --quiet -r --bitwidth 16 --signed --little-endian -s 48 -m j -b 320 -t --nores '" +
                            raw + "' '" + seed + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0)
        throw std::runtime_error("lame failed: " + cmd);
    std::ifstream in(seed, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(raw);
    std::filesystem::remove(seed);
    // 320 kbit/s at 48 kHz: 960 bytes a frame, never padded.
    const size_t frameBytes = 960, at = 10 * frameBytes;
    // Skips ten frames into the seed and checks that the frame there starts with the 0xFF sync
    // byte, so the fixed 960-byte stride really matches what lame wrote.
    if (bytes.size() < at + frameBytes || static_cast<unsigned char>(bytes[at]) != 0xFF)
        throw std::runtime_error("unexpected frames from lame");
    std::ofstream out(path, std::ios::binary);
    // 600 s × 48000 / 1152 samples a frame = 25000 copies of that one frame, which makes ten
    // minutes.
    for (int k = 0; k < 600 * 48000 / 1152; ++k)
        out.write(bytes.data() + at, static_cast<std::streamsize>(frameBytes));
}

} // namespace hzhost
