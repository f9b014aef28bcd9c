// SPDX-License-Identifier: GPL-3.0-or-later
// MP3 decoding with libmpg123 straight from the file held in memory.
// Output is forced to signed 16 bits at the stream's own rate (mpg123 never
// resamples), so every value is a multiple of 1/32768. Tags at either end are
// skipped and the encoder delay and padding of a LAME/Xing info frame are
// trimmed (gapless decoding). The output is reserved up front from the length
// libmpg123 reports and each decoded block is appended to it whole.
#include <sys/types.h>

#include <mpg123.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "engine/audio_import.h"

namespace ensemble {
namespace {

constexpr size_t kBlockFrames = 4096;
constexpr uint64_t kGrowthFrames = uint64_t{1} << 20; // the least the output grows by when it must
// Eight MPEG frames of the longest kind (1152 samples each): a false header
// in random bytes yields a frame or a few in its format before the stream
// resyncs, a second stream joined to the file goes on for many more.
constexpr uint64_t kFormatHeldFrames = 8 * 1152;

const char* const kMsgInvalid = "MP3 invalido o danado.";
const char* const kMsgUnsupported = "MP3 no admitido: mono/estereo, 16-96 kHz.";
const char* const kMsgFormatChange = "El MP3 cambia de formato; conviertelo a WAV.";
const char* const kMsgTooLong = "Importa audio de hasta 10 minutos.";
const char* const kMsgBadValue = "MP3 con audio invalido.";
const char* const kMsgTooShort = "MP3 vacio o demasiado corto.";

// The input bytes as a seekable stream for mpg123's reader callbacks.
struct MemoryStream {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

mpg123_ssize_t readMemory(void* handle, void* dst, size_t count) {
    auto* s = static_cast<MemoryStream*>(handle);
    const size_t n = std::min(count, s->size - s->pos);
    std::memcpy(dst, s->data + s->pos, n);
    s->pos += n;
    return static_cast<mpg123_ssize_t>(n);
}

off_t seekMemory(void* handle, off_t offset, int whence) {
    auto* s = static_cast<MemoryStream*>(handle);
    off_t base;
    switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = static_cast<off_t>(s->pos); break;
    case SEEK_END: base = static_cast<off_t>(s->size); break;
    default: return -1;
    }
    const off_t target = base + offset;
    if (target < 0 || target > static_cast<off_t>(s->size))
        return -1;
    s->pos = static_cast<size_t>(target);
    return target;
}

struct DeleteHandle {
    void operator()(mpg123_handle* h) const {
        mpg123_close(h);
        mpg123_delete(h);
    }
};
using Decoder = std::unique_ptr<mpg123_handle, DeleteHandle>;

// mpg123_init is needed once per process before the first handle (a no-op
// from 1.27 on, but harmless and required by older libraries).
void initLibraryOnce() {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}

// A handle that reads `stream` and decodes to 16-bit at any native rate.
Decoder openDecoder(MemoryStream& stream) {
    initLibraryOnce();
    Decoder mh(mpg123_new(nullptr, nullptr));
    if (!mh)
        throw std::bad_alloc();
    mpg123_param(mh.get(), MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0.0);
    // Valid frames after a damaged stretch of any length are still the song:
    // keep searching instead of ending the stream at the default 1024 bytes.
    mpg123_param(mh.get(), MPG123_RESYNC_LIMIT, -1, 0.0);
    mpg123_format_none(mh.get());
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(mh.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_replace_reader_handle(mh.get(), readMemory, seekMemory, nullptr) != MPG123_OK ||
        mpg123_open_handle(mh.get(), &stream) != MPG123_OK)
        throw std::runtime_error(kMsgInvalid);
    return mh;
}

// Frames the output is reserved for before decoding: libmpg123's length of
// the track (exact with a LAME/Xing info frame, otherwise estimated from the
// byte count) with a margin, never above the ten-minute limit; a guess when
// it has none. The length only sizes the reservation: a wrong one changes no
// sample and no limit.
uint64_t expectedFrames(mpg123_handle* mh, uint64_t maxFrames) {
    const off_t length = mpg123_length(mh);
    if (length <= 0)
        return std::min<uint64_t>(kGrowthFrames, maxFrames);
    const uint64_t frames = static_cast<uint64_t>(length);
    return std::min<uint64_t>(frames + frames / 64 + kBlockFrames, maxFrames);
}

void reserveFrames(Audio& out, uint64_t frames) {
    out.samples.reserve(static_cast<size_t>(frames) * 2);
}

// Converts one block of 16-bit frames to stereo floats (mono feeds both
// sides); true when a value is not finite or beyond 8, which 16-bit input
// never gives but the check is kept as for every imported sample.
template <size_t kChannels>
bool convertBlock(const int16_t* block, size_t frames, float* out) {
    bool bad = false;
    for (size_t k = 0; k < frames; ++k) {
        const float left = static_cast<float>(block[k * kChannels]) / 32768.0f;
        const float right = static_cast<float>(block[k * kChannels + kChannels - 1]) / 32768.0f;
        bad |= !(std::fabs(left) <= 8.0f) | !(std::fabs(right) <= 8.0f);
        out[2 * k] = left;
        out[2 * k + 1] = right;
    }
    return bad;
}

} // namespace

Audio decodeMp3(const std::vector<uint8_t>& bytes) {
    return decodeMp3(bytes.data(), bytes.size());
}

Audio decodeMp3(const uint8_t* bytes, size_t size) {
    if (size == 0)
        throw std::runtime_error(kMsgInvalid);
    MemoryStream stream{bytes, size, 0};
    Decoder mh = openDecoder(stream);

    // The first frame decides the format; no decodable frame means no MP3.
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(mh.get(), &rate, &channels, &encoding) != MPG123_OK)
        throw std::runtime_error(kMsgInvalid);
    if ((channels != 1 && channels != 2) || rate < 16000 || rate > 96000)
        throw std::runtime_error(kMsgUnsupported);

    Audio out;
    out.sampleRate = static_cast<uint32_t>(rate);
    const uint64_t maxFrames = static_cast<uint64_t>(rate) * 600;
    const size_t channelCount = static_cast<size_t>(channels);
    reserveFrames(out, expectedFrames(mh.get(), maxFrames));
    std::array<int16_t, kBlockFrames * 2> block{};
    std::array<float, kBlockFrames * 2> converted{};

    // Inside damaged data libmpg123 may take random bytes for a frame header
    // of another rate or channel count and decode a frame or a few from it.
    // A format is real only once it holds for kFormatHeldFrames frames in a
    // row: a shorter stretch in another format is damage and its audio is
    // dropped, provided the first format has proved itself that way.
    long readRate = rate; // the format of the audio the next read delivers
    int readChannels = channels;
    uint64_t runFrames = 0; // frames in that format in a row
    bool firstFormatHeld = false;
    bool otherFormatDropped = false;
    for (;;) {
        size_t bytesDone = 0;
        const int rc = mpg123_read(mh.get(), block.data(), kBlockFrames * channelCount * sizeof(int16_t),
                                   &bytesDone);
        const size_t frames = bytesDone / (sizeof(int16_t) * static_cast<size_t>(readChannels));
        if (frames == 0 && rc != MPG123_NEW_FORMAT)
            break;
        runFrames += frames;
        if (readRate != rate || readChannels != channels) {
            if (runFrames >= kFormatHeldFrames)
                throw std::runtime_error(kMsgFormatChange);
            otherFormatDropped = otherFormatDropped || frames > 0;
        } else {
            firstFormatHeld = firstFormatHeld || runFrames >= kFormatHeldFrames;
            if (frames > 0) {
                if (out.frames() + frames > maxFrames)
                    throw std::runtime_error(kMsgTooLong);
                const bool bad = channels == 2 ? convertBlock<2>(block.data(), frames, converted.data())
                                               : convertBlock<1>(block.data(), frames, converted.data());
                if (bad)
                    throw std::runtime_error(kMsgBadValue);
                if (out.samples.size() + 2 * frames > out.samples.capacity())
                    reserveFrames(out, std::min(2 * out.frames() + kGrowthFrames, maxFrames)); // the length was underestimated
                out.samples.insert(out.samples.end(), converted.data(), converted.data() + 2 * frames);
            }
        }
        if (rc == MPG123_NEW_FORMAT) {
            // The audio delivered with this message was still in the old
            // format; what follows is in the new one.
            mpg123_getformat(mh.get(), &readRate, &readChannels, &encoding);
            runFrames = 0;
        } else if (rc != MPG123_OK) {
            break; // the end, or a rest that cannot be decoded: keep what came before
        }
    }
    // Dropped stretches are damage only next to a format that held; without
    // one the bytes are no song (random bytes read as false headers).
    if (otherFormatDropped && !firstFormatHeld)
        throw std::runtime_error(kMsgFormatChange);

    if (out.frames() < static_cast<uint64_t>(rate) / 10)
        throw std::runtime_error(kMsgTooShort);
    // Unused reserved memory is never touched, so it costs no resident memory;
    // only a reservation more than twice what was decoded is given back.
    if (out.samples.capacity() - out.samples.size() > out.samples.size() + 2 * kGrowthFrames)
        out.samples.shrink_to_fit();
    return out;
}

} // namespace ensemble
