// SPDX-License-Identifier: GPL-3.0-or-later
// The frame map of an MP3 file, from its frame headers alone. Random bytes
// hold a byte pattern that reads as a valid frame header every few kilobytes,
// but almost never two or more frames in a row that each start exactly where
// the previous one ended; a real stream is nothing but such a chain. Only
// frames of confirmed chains go to the decoder, so damaged stretches never
// become audio and the samples the file can give are known before decoding.
#include "engine/mp3_frames.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace ensemble {
namespace {

// Frames of one format in a row that confirm a stream on their own. A false
// header in random bytes is followed, where its frame ends, by another of the
// same format about once in 100000.
constexpr size_t kConfirmFrames = 4;
// Samples of history a decoder's output depends on: in Layer III one granule
// of transform overlap, and in every layer the synthesis filter's 512.
constexpr uint64_t kDecoderMemory = 2 * 576;
// The longest free-format frame: 640 kbit/s at 32 kHz, Layer II or III.
constexpr size_t kMaxFreeFormatBytes = 2881;
// The most samples the decoder's gapless trimming can take off a stream (the
// encoder delay and padding fields hold at most 4095 each, plus the decoder
// delay), rounded up.
constexpr uint64_t kTrimMargin = 16384;

struct Header {
    uint32_t rate = 0;
    unsigned channels = 0;
    unsigned layer = 0;
    bool mpeg1 = false;
    bool crc = false;
    uint32_t padding = 0; // bytes
    uint32_t bytes = 0;   // the whole frame, header included; 0: free format, not known from the header
    uint32_t samples = 0; // per channel
};

// kBitrates[MPEG-1 ? 0 : 1][layer - 1][index], in kbit/s.
constexpr uint16_t kBitrates[2][3][15] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
};
constexpr uint32_t kRates[3] = {44100, 48000, 32000};

// The header at `p` (four bytes readable). Reserved values are no header,
// nor the free bitrate in Layer I, which no encoder writes.
std::optional<Header> parseHeader(const uint8_t* p) {
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return std::nullopt;
    const unsigned version = (p[1] >> 3) & 3; // 0: MPEG-2.5, 1: reserved, 2: MPEG-2, 3: MPEG-1
    const unsigned layerBits = (p[1] >> 1) & 3;
    const unsigned bitrateIndex = p[2] >> 4;
    const unsigned rateIndex = (p[2] >> 2) & 3;
    if (version == 1 || layerBits == 0 || bitrateIndex == 15 || rateIndex == 3 || (p[3] & 3) == 2 ||
        (bitrateIndex == 0 && layerBits == 3))
        return std::nullopt;
    Header h;
    h.mpeg1 = version == 3;
    h.layer = 4 - layerBits;
    h.crc = (p[1] & 1) == 0;
    h.rate = kRates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    h.channels = (p[3] >> 6) == 3 ? 1 : 2;
    const uint32_t bitrate = uint32_t{kBitrates[h.mpeg1 ? 0 : 1][h.layer - 1][bitrateIndex]} * 1000;
    const uint32_t padding = (p[2] >> 1) & 1;
    if (h.layer == 1) {
        h.padding = padding * 4;
        h.bytes = (12 * bitrate / h.rate + padding) * 4;
        h.samples = 384;
    } else if (h.layer == 2 || h.mpeg1) {
        h.padding = padding;
        h.bytes = bitrate == 0 ? 0 : 144 * bitrate / h.rate + padding;
        h.samples = 1152;
    } else {
        h.padding = padding;
        h.bytes = bitrate == 0 ? 0 : 72 * bitrate / h.rate + padding;
        h.samples = 576;
    }
    return h;
}

bool sameFormat(const Header& a, const Header& b) { return a.rate == b.rate && a.channels == b.channels; }

bool sameFreeFormat(const Header& a, const Header& b) {
    return a.bytes == 0 && b.bytes == 0 && sameFormat(a, b) && a.layer == b.layer && a.mpeg1 == b.mpeg1;
}

// Layer III frames take part of their data from the frames before them (the
// bit reservoir): `reach` is how far back, `payload` what this frame adds.
struct Reservoir {
    uint32_t reach = 0;
    uint32_t payload = 0;
};

// The side information of a Layer III frame, in bytes.
uint32_t sideInfoBytes(const Header& h) {
    return h.mpeg1 ? (h.channels == 1 ? 17 : 32) : (h.channels == 1 ? 9 : 17);
}

Reservoir reservoirOf(const uint8_t* frame, const Header& h) {
    if (h.layer != 3)
        return {};
    const uint8_t* side = frame + 4 + (h.crc ? 2 : 0);
    const uint32_t reach = h.mpeg1 ? (uint32_t{side[0]} << 1) | (side[1] >> 7) : side[0];
    const uint32_t used = 4 + (h.crc ? 2 : 0) + sideInfoBytes(h);
    return {reach, h.bytes > used ? h.bytes - used : 0};
}

uint32_t syncsafe(const uint8_t* p) {
    return (uint32_t{p[0]} << 21) | (uint32_t{p[1]} << 14) | (uint32_t{p[2]} << 7) | p[3];
}

uint32_t littleEndian32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// Past the ID3v2 tags at the start of the file.
size_t audioStart(const uint8_t* bytes, size_t size) {
    size_t pos = 0;
    while (size - pos >= 10 && std::memcmp(bytes + pos, "ID3", 3) == 0 && bytes[pos + 3] != 0xFF &&
           (bytes[pos + 6] | bytes[pos + 7] | bytes[pos + 8] | bytes[pos + 9]) < 0x80) {
        const uint64_t tag = 10 + uint64_t{syncsafe(bytes + pos + 6)} + ((bytes[pos + 5] & 0x10) != 0 ? 10 : 0);
        if (tag > size - pos)
            break;
        pos += static_cast<size_t>(tag);
    }
    return pos;
}

// Before the ID3v1 and APE tags at the end of the file.
size_t audioEnd(const uint8_t* bytes, size_t start, size_t size) {
    size_t end = size;
    for (;;) {
        if (end - start >= 128 && std::memcmp(bytes + end - 128, "TAG", 3) == 0) {
            end -= 128;
            continue;
        }
        if (end - start >= 32 && std::memcmp(bytes + end - 32, "APETAGEX", 8) == 0) {
            const uint8_t* footer = bytes + end - 32;
            const uint64_t tag = uint64_t{littleEndian32(footer + 12)} +
                                 ((littleEndian32(footer + 20) & 0x80000000u) != 0 ? 32 : 0);
            if (tag >= 32 && tag <= end - start) {
                end -= static_cast<size_t>(tag);
                continue;
            }
        }
        return end;
    }
}

struct ChainFrame {
    size_t offset;
    Header header;
};

class Mapper {
public:
    Mapper(const uint8_t* bytes, size_t size, uint32_t maxSeconds)
        : bytes_(bytes), start_(audioStart(bytes, size)), end_(audioEnd(bytes, start_, size)),
          maxSeconds_(maxSeconds) {
        // Zero bytes around the frames (padding some tools write) are no damage.
        dataStart_ = static_cast<size_t>(
            std::find_if(bytes_ + start_, bytes_ + end_, [](uint8_t b) { return b != 0; }) - bytes_);
    }

    Mp3FrameMap run() {
        size_t pos = start_;
        while (!stopped() && end_ - pos >= 4) {
            const void* sync = std::memchr(bytes_ + pos, 0xFF, end_ - pos - 3);
            if (sync == nullptr)
                break;
            const size_t at = static_cast<size_t>(static_cast<const uint8_t*>(sync) - bytes_);
            const size_t chainEnd = walkChain(at);
            pos = chainEnd > at ? chainEnd : at + 1;
        }
        return std::move(map_);
    }

private:
    bool stopped() const { return map_.formatChanges || map_.overLimit; }

    // Follows the frames from `at` for as long as each starts where the
    // previous one ended. Returns where the last confirmed frame ended, or
    // `at` when none was confirmed.
    size_t walkChain(size_t at) {
        const bool startsAtData = at == dataStart_;
        bool confirmedBefore = false;     // a segment of this chain was confirmed by its length
        std::vector<ChainFrame> pending;  // frames of segments still too short to confirm themselves
        std::optional<ChainFrame> held;   // the last confirmed frame, until something follows it
        std::optional<Header> segment;    // the format of the current segment
        size_t segmentFrames = 0;
        size_t confirmedEnd = at;
        size_t pos = at;
        bool endsAtData = false;
        std::optional<ChainFrame> cutTail; // a last frame cut off by the end of the data
        std::optional<Header> freeFormat;  // the free-format frames of this chain
        uint32_t freeBytes = 0;            // their size without padding; 0: none found

        auto confirm = [&](const ChainFrame& f) {
            if (held)
                accept(*held);
            held = f;
            confirmedEnd = f.offset + f.header.bytes;
        };
        for (;;) {
            if (end_ - pos < 4) {
                endsAtData = pos == end_ || onlyZerosFrom(pos);
                break;
            }
            std::optional<Header> h = parseHeader(bytes_ + pos);
            if (h && h->bytes == 0) {
                // Free format: every frame of the stream has the size of the
                // first, found as the distance to the next header like it.
                if (freeFormat && !sameFreeFormat(*freeFormat, *h))
                    freeFormat.reset();
                if (!freeFormat) {
                    freeBytes = freeFormatBytes(pos, *h);
                    freeFormat = h;
                }
                h->bytes = freeBytes == 0 ? 0 : freeBytes + h->padding;
            }
            if (!h || h->bytes == 0) {
                endsAtData = onlyZerosFrom(pos);
                break;
            }
            if (h->bytes > end_ - pos) {
                // A download cut short: the last frame goes to the decoder as
                // it is, as part of the stream before it.
                endsAtData = segment && sameFormat(*segment, *h);
                if (endsAtData)
                    cutTail = ChainFrame{pos, *h};
                break;
            }
            if (!segment || !sameFormat(*segment, *h)) {
                segment = h;
                segmentFrames = 0;
            }
            const ChainFrame frame{pos, *h};
            if (++segmentFrames < kConfirmFrames) {
                pending.push_back(frame);
            } else if (segmentFrames == kConfirmFrames) {
                // Shorter segments before this one in the chain are real when
                // something real precedes them too.
                const size_t own = kConfirmFrames - 1;
                const bool earlierReal = startsAtData || confirmedBefore;
                for (size_t k = 0; k < pending.size(); ++k)
                    if (k >= pending.size() - own || earlierReal)
                        confirm(pending[k]);
                pending.clear();
                confirm(frame);
                confirmedBefore = true;
            } else {
                confirm(frame);
            }
            pos += h->bytes;
        }

        if (!endsAtData)
            return confirmedEnd; // `held` is left out: what follows it is no frame
        if (startsAtData || confirmedBefore)
            for (const ChainFrame& f : pending)
                confirm(f);
        if (held)
            accept(*held);
        if (cutTail && (startsAtData || confirmedBefore))
            acceptCut(*cutTail);
        return confirmedEnd;
    }

    // The size without padding of the free-format frame at `pos`: the distance
    // to the next header of the same kind, 0 when there is none in reach.
    uint32_t freeFormatBytes(size_t pos, const Header& h) const {
        const size_t last = std::min(end_ - 4, pos + kMaxFreeFormatBytes + 1);
        for (size_t q = pos + 4 + 32; q <= last; ++q) {
            if (bytes_[q] != 0xFF)
                continue;
            const std::optional<Header> next = parseHeader(bytes_ + q);
            if (next && sameFreeFormat(h, *next))
                return static_cast<uint32_t>(q - pos - h.padding);
        }
        return 0;
    }

    // A LAME/Xing info frame, which encoders write first in a stream.
    bool isInfoFrame(const ChainFrame& f) const {
        if (f.header.layer != 3)
            return false;
        const size_t at = 4 + (f.header.crc ? 2 : 0) + sideInfoBytes(f.header);
        if (f.header.bytes < at + 4)
            return false;
        const uint8_t* tag = bytes_ + f.offset + at;
        return std::memcmp(tag, "Xing", 4) == 0 || std::memcmp(tag, "Info", 4) == 0;
    }

    bool onlyZerosFrom(size_t pos) const {
        return std::all_of(bytes_ + pos, bytes_ + end_, [](uint8_t b) { return b == 0; });
    }

    // Adds a confirmed frame to the map, in file order.
    //
    // A stream that starts where the audio data starts, or with an encoder's
    // info frame, is at its real beginning: the decoder starts clean there
    // and is left to itself. After
    // a gap its state is wrong: the bit reservoir holds the bytes of the
    // frames before the gap (or none), and its filters their signal. A frame
    // is decoded from its own data only when its header is not the first
    // after the gap (random bytes may hold a false frame that ends exactly
    // where the stream goes on) and its reservoir reach stays within the
    // frames after that first one; and it comes out right only when the
    // frames before it that the decoder's memory spans (two granules: the
    // transform overlap and the synthesis filter) were decoded from their own
    // data too. The audio of every other frame is dropped.
    void accept(const ChainFrame& f) {
        if (stopped() || !takeFormat(f.header))
            return;
        const bool contiguous = joinPiece(f);
        const Reservoir r = reservoirOf(bytes_ + f.offset, f.header);
        const bool ownData = contiguous && r.reach <= reservoir_;
        const bool keep = !hadGap_ || (ownData && cleanHistory_ >= kDecoderMemory);
        reservoir_ += contiguous ? r.payload : 0;
        cleanHistory_ = ownData ? cleanHistory_ + f.header.samples : 0;
        addFrame(f, f.header.bytes, keep);
    }

    // A frame cut off by the end of the data, whose side information may be
    // missing: only its history counts.
    void acceptCut(const ChainFrame& f) {
        if (stopped() || !takeFormat(f.header))
            return;
        const bool contiguous = joinPiece(f);
        addFrame(f, end_ - f.offset, !hadGap_ || (contiguous && cleanHistory_ >= kDecoderMemory));
    }

    // The first confirmed frame decides the format; a confirmed frame of
    // another one ends the map.
    bool takeFormat(const Header& h) {
        if (map_.rate == 0) {
            map_.rate = h.rate;
            map_.channels = h.channels;
            limit_ = uint64_t{h.rate} * maxSeconds_ + kTrimMargin;
        } else if (map_.rate != h.rate || map_.channels != h.channels) {
            map_.formatChanges = true;
            return false;
        }
        return true;
    }

    // Whether `f` follows the last accepted frame without a gap; when it
    // does not, it starts a new piece.
    bool joinPiece(const ChainFrame& f) {
        const bool contiguous = !map_.pieces.empty() && lastEnd_ == f.offset;
        if (!contiguous)
            startPiece(f);
        return contiguous;
    }

    void startPiece(const ChainFrame& f) {
        const size_t offset = f.offset;
        hadGap_ = hadGap_ || !map_.pieces.empty() || (offset != dataStart_ && !isInfoFrame(f));
        map_.pieces.push_back({offset, 0});
        reservoir_ = 0;
        cleanHistory_ = 0;
    }

    void addFrame(const ChainFrame& f, size_t bytes, bool keep) {
        map_.frames.push_back({streamSize_, f.header.samples, keep});
        map_.pieces.back().size += bytes;
        streamSize_ += bytes;
        lastEnd_ = f.offset + bytes;
        if (keep)
            map_.samples += f.header.samples;
        map_.overLimit = map_.samples > limit_;
    }

    const uint8_t* bytes_;
    size_t start_, end_;
    size_t dataStart_; // the first byte that is not zero
    uint32_t maxSeconds_;
    Mp3FrameMap map_;
    uint64_t limit_ = 0;
    size_t lastEnd_ = 0;     // where the last accepted frame ended in the file
    size_t streamSize_ = 0;  // bytes in the stream of accepted frames so far
    uint64_t reservoir_ = 0; // frame data since the first frame after the last gap
    bool hadGap_ = false;
    uint64_t cleanHistory_ = 0; // samples of the frames just before, each decoded from its own data
};

} // namespace

Mp3FrameMap mapMp3Frames(const uint8_t* bytes, size_t size, uint32_t maxSeconds) {
    return Mapper(bytes, size, maxSeconds).run();
}

} // namespace ensemble
