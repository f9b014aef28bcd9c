// SPDX-License-Identifier: GPL-3.0-or-later
#include "wav_reader.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace hzhost {

namespace {

// Reads `bytes` bytes at `at` as a little-endian unsigned value, highest byte first into the
// result; bytes 0x34 0x12 with bytes=2 give 0x1234. Callers keep at+bytes within b.
uint32_t le(const std::string& b, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | uint8_t(b[at + size_t(i)]);
    return v;
}

} // namespace

WavData readWav(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The 12-byte RIFF header must be present before any chunk is walked.
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0)
        throw std::runtime_error("not a RIFF/WAVE file: " + path);

    WavData wav;
    bool haveFormat = false;
    // A chunk needs 8 bytes for its id and size, so a shorter tail ends the walk.
    for (size_t pos = 12; pos + 8 <= b.size();) {
        const std::string id = b.substr(pos, 4);
        const uint32_t size = le(b, pos + 4, 4);
        const size_t body = pos + 8;
        if (body + size > b.size())
            throw std::runtime_error("truncated chunk " + id + " in " + path);
        if (id == "fmt ") {
            wav.format = uint16_t(le(b, body, 2));
            wav.channels = uint16_t(le(b, body + 2, 2));
            wav.sampleRate = le(b, body + 4, 4);
            // bitsPerSample is read at offset 14 of the fmt body, just after the block-align
            // field.
            wav.bitsPerSample = uint16_t(le(b, body + 14, 2));
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat)
                throw std::runtime_error("data before fmt in " + path);
            const int bytes = wav.bitsPerSample / 8;
            // Stops before a trailing partial sample. Samples of all channels are appended
            // interleaved, in stored order.
            for (size_t at = body; at + size_t(bytes) <= body + size; at += size_t(bytes)) {
                const uint32_t raw = le(b, at, bytes);
                float v = 0.0f;
                if (wav.format == 3 && bytes == 4) {
                    std::memcpy(&v, &raw, 4);
                } else if (wav.format == 1 && bytes >= 2 && bytes <= 4) {
                    // Moves the sample into the top bits so the int32_t cast carries its sign. For
                    // example, 16-bit 0x8000 becomes 0x80000000, that is -2147483648, which maps
                    // to -1.0.
                    const int shift = 32 - 8 * bytes;
                    const auto s = int32_t(raw << shift); // sign-extend through the top bits
                    v = float(double(s) / 2147483648.0);
                } else {
                    throw std::runtime_error("unsupported WAV encoding in " + path);
                }
                wav.samples.push_back(v);
            }
            // Returns at the first data chunk, so any later chunks are never read.
            return wav;
        }
        // A chunk of odd size is followed by one pad byte; a 5-byte chunk at 12 moves pos to 26.
        pos = body + size + (size & 1);
    }
    throw std::runtime_error("no data chunk in " + path);
}

} // namespace hzhost
