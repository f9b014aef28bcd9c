// SPDX-License-Identifier: GPL-3.0-or-later
// MP3 decoding with libmpg123 from the file held in memory. The frame map
// (mp3_frames.h) decides first which bytes are stream: libmpg123 is given only
// the confirmed frames of the file's format, one frame at a time, so damaged
// stretches never reach it, and the output is reserved once for the most
// samples those frames can give. Output is forced to signed 16 bits at the
// stream's own rate (mpg123 never resamples), so every value is a multiple of
// 1/32768. The encoder delay and padding of a LAME/Xing info frame are
// trimmed (gapless decoding).
#include <sys/types.h>

#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/audio_import.h"
#include "engine/cancel.h"
#include "engine/mp3_frames.h"

namespace ensemble {
namespace {

constexpr uint32_t kMaxSeconds = 600;
// Decoded frames between polls of the cancel flag (each a few hundred
// microseconds at most).
constexpr unsigned kPollFrames = 32;

const char* const kMsgInvalid = "MP3 invalido o danado.";
const char* const kMsgUnsupported = "MP3 no admitido: mono/estereo, 16-96 kHz.";
const char* const kMsgFormatChange = "El MP3 cambia de formato; conviertelo a WAV.";
const char* const kMsgTooLong = "Importa audio de hasta 10 minutos.";
const char* const kMsgBadValue = "MP3 con audio invalido.";
const char* const kMsgTooShort = "MP3 vacio o demasiado corto.";

// The confirmed frames, joined, as a seekable stream for mpg123's reader
// callbacks.
class PieceStream {
public:
    PieceStream(const uint8_t* bytes, const std::vector<Mp3Piece>& pieces) : bytes_(bytes), pieces_(pieces) {
        starts_.reserve(pieces.size());
        for (const Mp3Piece& p : pieces) {
            starts_.push_back(size_);
            size_ += p.size;
        }
    }

    size_t read(uint8_t* dst, size_t count) {
        size_t done = 0;
        while (done < count && pos_ < size_) {
            while (pos_ >= starts_[piece_] + pieces_[piece_].size)
                ++piece_;
            const size_t within = pos_ - starts_[piece_];
            const size_t n = std::min(count - done, pieces_[piece_].size - within);
            std::memcpy(dst + done, bytes_ + pieces_[piece_].fileOffset + within, n);
            done += n;
            pos_ += n;
        }
        return done;
    }

    off_t seek(off_t offset, int whence) {
        off_t base;
        switch (whence) {
        case SEEK_SET: base = 0; break;
        case SEEK_CUR: base = static_cast<off_t>(pos_); break;
        case SEEK_END: base = static_cast<off_t>(size_); break;
        default: return -1;
        }
        const off_t target = base + offset;
        if (target < 0 || target > static_cast<off_t>(size_))
            return -1;
        pos_ = static_cast<size_t>(target);
        // The piece that holds it: the last one starting at or before it.
        piece_ = static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), pos_) - starts_.begin());
        piece_ = piece_ > 0 ? piece_ - 1 : 0;
        return target;
    }

private:
    const uint8_t* bytes_;
    const std::vector<Mp3Piece>& pieces_;
    std::vector<size_t> starts_; // where each piece starts in the stream
    size_t size_ = 0;
    size_t pos_ = 0;
    size_t piece_ = 0;
};

mpg123_ssize_t readPieces(void* handle, void* dst, size_t count) {
    return static_cast<mpg123_ssize_t>(static_cast<PieceStream*>(handle)->read(static_cast<uint8_t*>(dst), count));
}

off_t seekPieces(void* handle, off_t offset, int whence) {
    return static_cast<PieceStream*>(handle)->seek(offset, whence);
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
Decoder openDecoder(PieceStream& stream) {
    initLibraryOnce();
    Decoder mh(mpg123_new(nullptr, nullptr));
    if (!mh)
        throw std::bad_alloc();
    mpg123_param(mh.get(), MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0.0);
    mpg123_format_none(mh.get());
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(mh.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_replace_reader_handle(mh.get(), readPieces, seekPieces, nullptr) != MPG123_OK ||
        mpg123_open_handle(mh.get(), &stream) != MPG123_OK)
        throw std::runtime_error(kMsgInvalid);
    return mh;
}

// Converts one block of 16-bit frames to stereo floats (mono feeds both
// sides) at the end of `out`; true when a value is not finite or beyond 8,
// which 16-bit input never gives but the check is kept as for every imported
// sample.
template <size_t kChannels>
bool appendBlock(const int16_t* block, size_t frames, std::vector<float>& out) {
    const size_t at = out.size();
    out.resize(at + 2 * frames);
    float* dst = out.data() + at;
    bool bad = false;
    for (size_t k = 0; k < frames; ++k) {
        const float left = static_cast<float>(block[k * kChannels]) / 32768.0f;
        const float right = static_cast<float>(block[k * kChannels + kChannels - 1]) / 32768.0f;
        bad |= !(std::fabs(left) <= 8.0f) | !(std::fabs(right) <= 8.0f);
        dst[2 * k] = left;
        dst[2 * k + 1] = right;
    }
    return bad;
}

} // namespace

Audio decodeMp3(const std::vector<uint8_t>& bytes, const std::atomic<bool>* cancel) {
    return decodeMp3(bytes.data(), bytes.size(), cancel);
}

Audio decodeMp3(const uint8_t* bytes, size_t size, const std::atomic<bool>* cancel) {
    // The first confirmed frame decides the format; none means no MP3.
    const Mp3FrameMap map = mapMp3Frames(bytes, size, kMaxSeconds, cancel);
    if (map.rate == 0)
        throw std::runtime_error(kMsgInvalid);
    const long rate = static_cast<long>(map.rate);
    if ((map.channels != 1 && map.channels != 2) || rate < 16000 || rate > 96000)
        throw std::runtime_error(kMsgUnsupported);
    const uint64_t maxFrames = uint64_t{map.rate} * kMaxSeconds;
    // Frames of another format follow those of the first: refused at once
    // when the first format cannot reach the length limit before them.
    if (map.formatChanges && map.samples <= maxFrames)
        throw std::runtime_error(kMsgFormatChange);
    // The map stopped because the frames hold more than the limit, however
    // much trimming takes off: nothing is decoded.
    if (map.overLimit)
        throw std::runtime_error(kMsgTooLong);

    PieceStream stream(bytes, map.pieces);
    Decoder mh = openDecoder(stream);
    long readRate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(mh.get(), &readRate, &channels, &encoding) != MPG123_OK)
        throw std::runtime_error(kMsgInvalid);
    if (readRate != rate || channels != static_cast<int>(map.channels))
        throw std::runtime_error(kMsgInvalid);

    Audio out;
    out.sampleRate = map.rate;
    // The kept frames give at most map.samples; the gapless trimming only
    // takes some off, so the output never grows past this and is never copied.
    out.samples.reserve(static_cast<size_t>(std::min(map.samples, maxFrames)) * 2);
    size_t next = 0; // the first map entry not yet decoded
    // Where each run of kept audio ends in the decoded stream (every frame
    // counted, kept or not), to take the encoder's padding off its end.
    uint64_t decoded = 0;
    std::vector<std::pair<uint64_t, size_t>> keptRuns; // (end in the stream, frames)
    for (unsigned polls = 0;; ++polls) {
        if (polls % kPollFrames == 0)
            throwIfCancelled(cancel);
        off_t number = 0;
        unsigned char* audio = nullptr;
        size_t bytesDone = 0;
        const int rc = mpg123_decode_frame(mh.get(), &number, &audio, &bytesDone);
        if (rc == MPG123_NEW_FORMAT)
            continue; // the format checked above (again for a joined stream of that format)
        if (rc != MPG123_OK)
            break; // the end, or a rest that cannot be decoded: keep what came before
        const size_t frames = bytesDone / (sizeof(int16_t) * static_cast<size_t>(channels));
        decoded += frames;
        // Which frame this was, by where it starts in the stream.
        const auto at = static_cast<size_t>(mpg123_framepos(mh.get()));
        while (next < map.frames.size() && map.frames[next].streamOffset < at)
            ++next;
        if (next == map.frames.size() || map.frames[next].streamOffset != at || !map.frames[next].keepAudio)
            continue;
        if (frames == 0)
            continue;
        if (out.frames() + frames > maxFrames)
            throw std::runtime_error(kMsgTooLong);
        const auto* block = reinterpret_cast<const int16_t*>(audio);
        const bool bad = channels == 2 ? appendBlock<2>(block, frames, out.samples)
                                       : appendBlock<1>(block, frames, out.samples);
        if (bad)
            throw std::runtime_error(kMsgBadValue);
        if (!keptRuns.empty() && keptRuns.back().first == decoded - frames)
            keptRuns.back() = {decoded, keptRuns.back().second + frames};
        else
            keptRuns.emplace_back(decoded, frames);
    }
    // The encoder's padding: the last `endPadding` samples of the stream,
    // of which the output holds those of the kept runs.
    const uint64_t paddingFrom = decoded - std::min<uint64_t>(decoded, map.endPadding);
    for (auto run = keptRuns.rbegin(); run != keptRuns.rend() && run->first > paddingFrom; ++run) {
        const uint64_t start = run->first - run->second;
        const uint64_t cut = run->first - std::max(start, paddingFrom);
        out.samples.resize(out.samples.size() - static_cast<size_t>(cut) * 2);
    }
    if (map.formatChanges)
        throw std::runtime_error(kMsgFormatChange);
    if (out.frames() < static_cast<uint64_t>(rate) / 10)
        throw std::runtime_error(kMsgTooShort);
    return out;
}

} // namespace ensemble
