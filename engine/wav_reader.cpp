// SPDX-License-Identifier: GPL-3.0-or-later
// Song import: RIFF/WAVE content is read here, in pieces of about 1 MiB that
// are converted as they come (the file is never held whole in memory), and
// anything else goes to the MP3 decoder. The kind comes from the first twelve
// bytes, never from the name.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "engine/audio_import.h"
#include "engine/cancel.h"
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

// Reads one byte past the sample (the piece buffer keeps spare bytes after
// its end), so that the three bytes come in one load: bits 0-23, sign bit 23.
double pcm24(const uint8_t* p) {
    const int32_t v = static_cast<int32_t>(le32(p) << 8) >> 8;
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

struct WavLayout {
    uint16_t format = 0;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t blockAlign = 0;
    uint16_t bits = 0;
    bool hasData = false;
    uint64_t dataPos = 0;
    uint32_t dataSize = 0;
};

constexpr size_t kPieceBytes = size_t{1} << 20; // the data is read and converted 1 MiB at a time
constexpr size_t kWalkBytes = size_t{1} << 16;  // what one read brings in while walking the chunks
constexpr size_t kStageFrames = 2048;           // frames converted before they are appended
constexpr size_t kSpareBytes = 8;               // readable bytes after the end of a piece (see pcm24)

// The open song file, read at given positions through one buffer of at most
// kPieceBytes: the whole file is never held in memory. Any read that brings
// fewer bytes than the size found at the start is a short read, as is a file
// whose last byte can no longer be read when the content is judged.
class PieceReader {
public:
    PieceReader(FILE* file, uint64_t size)
        : file_(file), size_(size), buffer_(new uint8_t[kPieceBytes + kSpareBytes]()) {}

    uint64_t size() const { return size_; }

    // The n bytes at pos (n <= kWalkBytes, pos + n <= size), read if needed.
    const uint8_t* at(uint64_t pos, size_t n) {
        if (pos >= start_ && pos + n <= start_ + length_)
            return buffer_.get() + (pos - start_);
        return load(pos, static_cast<size_t>(std::min<uint64_t>(std::max(n, kWalkBytes), size_ - pos)));
    }

    // Reads exactly n <= kPieceBytes bytes at pos into the buffer.
    const uint8_t* load(uint64_t pos, size_t n) {
        length_ = 0;
        if (pos != filePos_ && std::fseek(file_, static_cast<long>(pos), SEEK_SET) != 0)
            throw std::runtime_error(kMsgShortRead);
        const size_t got = std::fread(buffer_.get(), 1, n, file_);
        filePos_ = got == n ? pos + n : kUnknown;
        if (got < n)
            throw std::runtime_error(kMsgShortRead);
        start_ = pos;
        length_ = n;
        return buffer_.get();
    }

    // A file that became shorter than its size while it was read is refused
    // as incomplete before anything is said about its content.
    void requireWhole() {
        filePos_ = kUnknown;
        if (std::fseek(file_, static_cast<long>(size_ - 1), SEEK_SET) != 0 || std::fgetc(file_) == EOF)
            throw std::runtime_error(kMsgShortRead);
    }

    [[noreturn]] void refuse(const char* message) {
        requireWhole();
        throw std::runtime_error(message);
    }

private:
    static constexpr uint64_t kUnknown = ~uint64_t{0};
    FILE* file_;
    uint64_t size_;
    std::unique_ptr<uint8_t[]> buffer_;
    uint64_t start_ = 0;
    size_t length_ = 0;
    uint64_t filePos_ = kUnknown;
};

// Every chunk to the end of the file is visited; later "fmt " and "data"
// chunks replace earlier ones. Only chunk headers and "fmt " bodies are read.
WavLayout walkChunks(PieceReader& file) {
    WavLayout w;
    const uint64_t end = file.size();
    uint64_t pos = 12;
    while (end - pos >= 8) {
        const uint8_t* chunk = file.at(pos, 8);
        const uint32_t size = le32(chunk + 4);
        if (size > end - pos - 8)
            file.refuse(kMsgDamaged);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
            const uint8_t* body = file.at(pos + 8, std::min<uint32_t>(size, 40));
            w.format = le16(body);
            w.channels = le16(body + 2);
            w.rate = le32(body + 4);
            w.blockAlign = le16(body + 12);
            w.bits = le16(body + 14);
            if (size >= 40 && w.format == 0xFFFE)
                w.format = le16(body + 24); // the sub-format decides
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            w.hasData = true;
            w.dataPos = pos + 8;
            w.dataSize = size;
        }
        pos += 8 + static_cast<uint64_t>(size) + (size & 1u);
        if (pos > end)
            break; // a missing pad byte after the last chunk is no error
    }
    return w;
}

// Reads the data chunk piece by piece and appends it to `out` as float
// frames, testing every sample in double precision before its narrowing.
// Read, the sample size and the channel count are fixed per instance so that
// the conversion loop is compiled for each accepted encoding.
template <SampleReader Read, size_t kBytes, size_t kChannels>
void convertData(PieceReader& file, const WavLayout& w, uint64_t frames, std::vector<float>& out,
                 const std::atomic<bool>* cancel) {
    constexpr size_t kAlign = kBytes * kChannels;
    constexpr size_t kRight = kChannels == 2 ? kBytes : 0; // mono feeds both sides
    constexpr size_t kPieceFrames = kPieceBytes / kAlign;
    float stage[2 * kStageFrames];
    uint64_t pos = w.dataPos;
    for (uint64_t done = 0; done < frames;) {
        throwIfCancelled(cancel);
        const size_t count = static_cast<size_t>(std::min<uint64_t>(kPieceFrames, frames - done));
        const uint8_t* frame = file.load(pos, count * kAlign);
        pos += count * kAlign;
        done += count;
        for (size_t first = 0; first < count; first += kStageFrames) {
            const size_t n = std::min(kStageFrames, count - first);
            bool bad = false;
            for (size_t i = 0; i < n; ++i, frame += kAlign) {
                const double left = Read(frame);
                const double right = Read(frame + kRight);
                // Same as !isfinite(v) || fabs(v) > 8, without a branch per sample.
                bad |= !(std::fabs(left) <= 8.0) | !(std::fabs(right) <= 8.0);
                stage[2 * i] = static_cast<float>(left);
                stage[2 * i + 1] = static_cast<float>(right);
            }
            if (bad)
                file.refuse(kMsgValues);
            out.insert(out.end(), stage, stage + 2 * n);
        }
    }
}

using Converter = void (*)(PieceReader&, const WavLayout&, uint64_t, std::vector<float>&, const std::atomic<bool>*);

template <SampleReader Read, size_t kBytes>
Converter converterFor(uint16_t channels) {
    return channels == 2 ? convertData<Read, kBytes, 2> : convertData<Read, kBytes, 1>;
}

// Null for an encoding that is not accepted.
Converter converterFor(uint16_t format, uint16_t bits, uint16_t channels) {
    if (format == 1 && bits == 16)
        return converterFor<pcm16, 2>(channels);
    if (format == 1 && bits == 24)
        return converterFor<pcm24, 3>(channels);
    if (format == 1 && bits == 32)
        return converterFor<pcm32, 4>(channels);
    if (format == 3 && bits == 32)
        return converterFor<float32, 4>(channels);
    if (format == 3 && bits == 64)
        return converterFor<float64, 8>(channels);
    return nullptr;
}

// The checks come in a fixed order: the chunk walk, the format, the length
// (all before any sample is converted), then every sample's value.
Audio readWav(PieceReader& file, const std::atomic<bool>* cancel) {
    const WavLayout w = walkChunks(file);
    const Converter convert = converterFor(w.format, w.bits, w.channels);
    if (!w.hasData || w.dataSize == 0 || (w.channels != 1 && w.channels != 2) || w.rate < 16000 ||
        w.rate > 96000 || convert == nullptr || w.blockAlign != w.channels * w.bits / 8 ||
        w.dataSize % w.blockAlign != 0)
        file.refuse(kMsgFormat);

    const uint64_t frames = w.dataSize / w.blockAlign;
    if (frames < w.rate / 10 || frames > static_cast<uint64_t>(w.rate) * 600)
        file.refuse(kMsgLength);

    Audio out;
    out.sampleRate = w.rate;
    out.samples.reserve(static_cast<size_t>(frames) * 2); // filled once, never zeroed first
    convert(file, w, frames, out.samples, cancel);
    file.requireWhole();
    return out;
}

} // namespace

Audio loadAudioFile(const std::string& path, const std::atomic<bool>* cancel) {
    std::unique_ptr<FILE, CloseFile> stream(openUtf8File(path, "rb"));
    if (!stream)
        throw std::runtime_error(kMsgOpen);
    // Reads go straight into the reader's own buffers.
    std::setvbuf(stream.get(), nullptr, _IONBF, 0);
    // A size that cannot be found, or does not fit 32 bits, is refused
    // like an oversized one (never wrapped into a small count).
    long size = -1;
    if (std::fseek(stream.get(), 0, SEEK_END) == 0)
        size = std::ftell(stream.get());
    std::rewind(stream.get());
    if (size < 0 || static_cast<uint64_t>(size) < kMinFileBytes || static_cast<uint64_t>(size) > kMaxFileBytes)
        throw std::runtime_error(kMsgSize);

    PieceReader file(stream.get(), static_cast<uint64_t>(size));
    const uint8_t* head = file.at(0, 12);
    if (std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0)
        return readWav(file, cancel);

    // Anything else is decoded as MP3 from the whole file in memory, read in
    // pieces so that a cancel is seen on the way.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[static_cast<size_t>(size)]);
    std::rewind(stream.get());
    constexpr size_t kReadBytes = size_t{16} << 20;
    for (size_t done = 0; done < static_cast<size_t>(size);) {
        throwIfCancelled(cancel);
        const size_t want = std::min(kReadBytes, static_cast<size_t>(size) - done);
        if (std::fread(bytes.get() + done, 1, want, stream.get()) < want)
            throw std::runtime_error(kMsgShortRead);
        done += want;
    }
    return decodeMp3(bytes.get(), static_cast<size_t>(size), cancel);
}

} // namespace ensemble
