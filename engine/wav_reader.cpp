// SPDX-License-Identifier: GPL-3.0-or-later
// Song import: the whole file is read once, RIFF/WAVE content is read here and
// anything else goes to the MP3 decoder. The kind comes from the first twelve
// bytes, never from the name.
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "engine/audio_import.h"
#include "engine/file_access.h"

namespace ensemble {
namespace {

constexpr uint64_t kMinFileBytes = 44;
constexpr uint64_t kMaxFileBytes = 268435456; // 256 MiB

const char* const kMsgOpen = "No se pudo abrir el audio. Localiza el archivo de nuevo.";
const char* const kMsgSize = "Audio vacio o mayor de 256 MB.";
const char* const kMsgShortRead = "Archivo incompleto.";
const char* const kMsgDamaged = "WAV incompleto o danado.";
const char* const kMsgFormat = "WAV no admitido: mono/estereo, 16-96 kHz, PCM 16/24/32 o float.";
const char* const kMsgLength = "Importa una frase entre 0.1 y 600 segundos.";
const char* const kMsgValues = "El WAV contiene valores invalidos o nivel extremo.";

struct CloseFile {
    void operator()(FILE* f) const { std::fclose(f); }
};

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint64_t le64(const uint8_t* p) {
    return static_cast<uint64_t>(le32(p)) | (static_cast<uint64_t>(le32(p + 4)) << 32);
}

// One sample in double precision, as each accepted encoding defines it.
double pcm16(const uint8_t* p) { return static_cast<int16_t>(le16(p)) / 32768.0; }

double pcm24(const uint8_t* p) {
    int32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
    if (v & 0x800000)
        v -= 0x1000000; // sign bit 23
    return v / 8388608.0;
}

double pcm32(const uint8_t* p) { return static_cast<int32_t>(le32(p)) / 2147483648.0; }

double float32(const uint8_t* p) {
    const uint32_t bits = le32(p);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

double float64(const uint8_t* p) {
    const uint64_t bits = le64(p);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

using SampleReader = double (*)(const uint8_t*);

SampleReader readerFor(uint16_t format, uint16_t bits) {
    if (format == 1 && bits == 16)
        return pcm16;
    if (format == 1 && bits == 24)
        return pcm24;
    if (format == 1 && bits == 32)
        return pcm32;
    if (format == 3 && bits == 32)
        return float32;
    if (format == 3 && bits == 64)
        return float64;
    return nullptr;
}

struct WavLayout {
    uint16_t format = 0;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t blockAlign = 0;
    uint16_t bits = 0;
    bool hasData = false;
    size_t dataPos = 0;
    uint32_t dataSize = 0;
};

// Every chunk to the end of the file is visited; later "fmt " and "data"
// chunks replace earlier ones.
WavLayout walkChunks(const std::vector<uint8_t>& file) {
    WavLayout w;
    const uint64_t end = file.size();
    uint64_t pos = 12;
    while (end - pos >= 8) {
        const uint8_t* chunk = file.data() + pos;
        const uint32_t size = le32(chunk + 4);
        if (size > end - pos - 8)
            throw std::runtime_error(kMsgDamaged);
        const uint8_t* body = chunk + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
            w.format = le16(body);
            w.channels = le16(body + 2);
            w.rate = le32(body + 4);
            w.blockAlign = le16(body + 12);
            w.bits = le16(body + 14);
            if (size >= 40 && w.format == 0xFFFE)
                w.format = le16(body + 24); // the sub-format decides
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            w.hasData = true;
            w.dataPos = static_cast<size_t>(pos + 8);
            w.dataSize = size;
        }
        pos += 8 + static_cast<uint64_t>(size) + (size & 1u);
        if (pos > end)
            break; // a missing pad byte after the last chunk is no error
    }
    return w;
}

Audio readWav(const std::vector<uint8_t>& file) {
    const WavLayout w = walkChunks(file);
    const SampleReader read = readerFor(w.format, w.bits);
    if (!w.hasData || w.dataSize == 0 || (w.channels != 1 && w.channels != 2) || w.rate < 16000 ||
        w.rate > 96000 || read == nullptr || w.blockAlign != w.channels * w.bits / 8 ||
        w.dataSize % w.blockAlign != 0)
        throw std::runtime_error(kMsgFormat);

    const uint64_t frames = w.dataSize / w.blockAlign;
    if (frames < w.rate / 10 || frames > static_cast<uint64_t>(w.rate) * 600)
        throw std::runtime_error(kMsgLength);

    Audio out;
    out.sampleRate = w.rate;
    out.samples.resize(static_cast<size_t>(frames) * 2);
    const size_t rightOffset = w.channels == 2 ? w.bits / 8 : 0; // mono feeds both sides
    const uint8_t* frame = file.data() + w.dataPos;
    float* dst = out.samples.data();
    for (uint64_t i = 0; i < frames; ++i, frame += w.blockAlign) {
        for (size_t offset : {size_t{0}, rightOffset}) {
            // Tested in double precision, before the narrowing to float.
            const double v = read(frame + offset);
            if (!std::isfinite(v) || std::fabs(v) > 8.0)
                throw std::runtime_error(kMsgValues);
            *dst++ = static_cast<float>(v);
        }
    }
    return out;
}

} // namespace

Audio loadAudioFile(const std::string& path) {
    std::vector<uint8_t> file;
    {
        std::unique_ptr<FILE, CloseFile> stream(openUtf8File(path, "rb"));
        if (!stream)
            throw std::runtime_error(kMsgOpen);
        // A size that cannot be found, or does not fit 32 bits, is refused
        // like an oversized one (never wrapped into a small count).
        long size = -1;
        if (std::fseek(stream.get(), 0, SEEK_END) == 0)
            size = std::ftell(stream.get());
        std::rewind(stream.get());
        if (size < 0 || static_cast<uint64_t>(size) < kMinFileBytes ||
            static_cast<uint64_t>(size) > kMaxFileBytes)
            throw std::runtime_error(kMsgSize);
        file.resize(static_cast<size_t>(size));
        const size_t got = std::fread(file.data(), 1, file.size(), stream.get());
        if (got < file.size())
            throw std::runtime_error(kMsgShortRead);
    }
    if (std::memcmp(file.data(), "RIFF", 4) == 0 && std::memcmp(file.data() + 8, "WAVE", 4) == 0)
        return readWav(file);
    return decodeMp3(file);
}

} // namespace ensemble
