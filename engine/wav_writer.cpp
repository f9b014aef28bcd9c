// SPDX-License-Identifier: GPL-3.0-or-later
// 24-bit stereo WAV export. The file is written under a temporary name beside
// the target and moved over it only when complete and on disk, so an existing
// target is either replaced whole or left exactly as it was.
#include "engine/wav_writer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <stdexcept>

#include "engine/file_access.h"
#include "platform/files.h"

namespace ensemble {

// Shared by every export in the module so that two exports never share a
// temporary name, even within one clock tick.
std::atomic<uint32_t> exportTempCounter{0};

namespace {

constexpr size_t kMinSamples = 2;
constexpr size_t kMaxSamples = 70000000; // keeps every size within its 32-bit field
constexpr size_t kBufferBytes = 12288;   // 4096 samples of 3 bytes

const char* const kMsgBadInput = "Audio o ganancia de exportacion invalido.";
const char* const kMsgBadSamples = "El audio generado contiene valores invalidos.";
const char* const kMsgCannotCreate = "No se pudo escribir el WAV en esa carpeta.";
const char* const kMsgIncomplete = "No se completo la exportacion; el archivo anterior se ha conservado.";

void put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

void put32(uint8_t* p, uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

void makeHeader(uint8_t (&h)[44], uint32_t sampleRate, uint32_t dataSize) {
    const uint8_t fixed[] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E',
                             'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 2, 0};
    std::copy(std::begin(fixed), std::end(fixed), h);
    put32(h + 4, 36 + dataSize);
    put32(h + 24, sampleRate);
    put32(h + 28, sampleRate * 6);
    put16(h + 32, 6);
    put16(h + 34, 24);
    const uint8_t data[] = {'d', 'a', 't', 'a'};
    std::copy(std::begin(data), std::end(data), h + 36);
    put32(h + 40, dataSize);
}

// Clamped just inside full scale, rounded half away from zero, no dither.
int32_t quantise(float x, float gain) {
    double v = static_cast<double>(x) * static_cast<double>(gain);
    v = std::min(v, 0.999999);
    v = std::max(v, -0.999999);
    return static_cast<int32_t>(std::round(v * 8388607.0));
}

std::string temporaryName(const std::string& target) {
    const auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    const uint32_t serial = exportTempCounter.fetch_add(1) + 1;
    const std::string suffix = ".halvorn-" + std::to_string(ticks) + "-" + std::to_string(serial) + ".tmp";
    // The temporary name must fit wherever the target's name fits: a long
    // target name gives up its end (never half a UTF-8 character) to the
    // suffix, which alone keeps the name unique.
    const size_t slash = target.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    size_t keep = target.size();
    if (target.size() - nameStart + suffix.size() > platform::kMaxNameBytes) {
        keep = nameStart + platform::kMaxNameBytes - std::min(suffix.size(), platform::kMaxNameBytes);
        while (keep > nameStart && (static_cast<uint8_t>(target[keep]) & 0xC0) == 0x80)
            --keep;
    }
    return target.substr(0, keep) + suffix;
}

// Header, samples, sync and close; false when any step fell short. The
// stream is closed in every case.
bool writeContents(FILE* f, const Audio& audio, float gain) {
    uint8_t header[44];
    makeHeader(header, audio.sampleRate, static_cast<uint32_t>(audio.samples.size() * 3));
    bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header;

    uint8_t buffer[kBufferBytes];
    size_t used = 0;
    for (float x : audio.samples) {
        const int32_t q = quantise(x, gain);
        buffer[used++] = static_cast<uint8_t>(q & 0xFF);
        buffer[used++] = static_cast<uint8_t>((q >> 8) & 0xFF);
        buffer[used++] = static_cast<uint8_t>((q >> 16) & 0xFF);
        if (used == kBufferBytes) {
            if (ok)
                ok = std::fwrite(buffer, 1, used, f) == used;
            used = 0;
        }
    }
    if (used > 0 && ok)
        ok = std::fwrite(buffer, 1, used, f) == used;

    // The move that follows must not publish data still in flight.
    if (ok)
        ok = platform::syncStream(f);
    if (std::fclose(f) != 0)
        ok = false;
    return ok;
}

} // namespace

void writeWav24(const std::string& path, const Audio& audio, float gain) {
    const size_t count = audio.samples.size();
    if (count < kMinSamples || count > kMaxSamples || count % 2 != 0 || !std::isfinite(gain) || gain < 0.0f)
        throw std::runtime_error(kMsgBadInput);
    for (float x : audio.samples)
        if (!std::isfinite(x))
            throw std::runtime_error(kMsgBadSamples);

    const std::string tempPath = temporaryName(path);
    // Both names are converted while no file exists yet: a conversion that
    // runs out of memory after the temporary file is made would strand it.
    const std::u16string wideTemp = utf8ToWide(tempPath);
    const std::u16string wideTarget = utf8ToWide(path);
    // A target that the move would refuse (a folder, a pipe, a read-only
    // file) is refused before anything is written; the move checks again.
    if (!platform::mayReplace(wideTarget))
        throw std::runtime_error(kMsgIncomplete);
    FILE* f = openUtf8File(tempPath, "wb");
    if (f == nullptr)
        throw std::runtime_error(kMsgCannotCreate);

    bool done = false;
    try {
        done = writeContents(f, audio, gain) && platform::replaceFile(wideTemp, wideTarget);
    } catch (...) {
        // The move itself may run out of memory before it happens.
        platform::removeFile(wideTemp);
        throw;
    }
    if (done)
        return;
    platform::removeFile(wideTemp);
    throw std::runtime_error(kMsgIncomplete);
}

} // namespace ensemble
