// SPDX-License-Identifier: GPL-3.0-or-later
// The frame map of an MP3 file, from its frame headers alone. Random bytes
// hold a byte pattern that reads as a valid frame header every few kilobytes,
// but almost never two or more frames in a row that each start exactly where
// the previous one ended; a real stream is nothing but such a chain. Only
// frames of confirmed chains go to the decoder, so damaged stretches never
// become audio and the samples the file can give are known before decoding.
#include "engine/mp3_frames.h"

#include "engine/cancel.h"
#include "engine/mp3_tags.h"
#include "engine/position_marks.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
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

// A frame found in the file: where, how many bytes, how many samples.
struct FoundFrame {
    size_t offset;
    size_t bytes;
    uint32_t samples;
};

struct ChainFrame {
    size_t offset;
    Header header;
};

// What an encoder's info frame (Xing or Info, with or without a LAME
// extension) says of the stream it opens.
struct InfoFigures {
    std::optional<uint32_t> frames;  // the stream's frames, the info frame not counted
    std::optional<uint32_t> bytes;   // the stream's bytes, the info frame counted
    std::optional<uint32_t> padding; // samples the encoder added at the end
    std::optional<uint16_t> musicCrc; // CRC-16 of every frame after the info frame
};

// CRC-16 (polynomial 0x8005, reflected, starting from 0), as the LAME
// extension holds it for the frames of the stream, continued over `size`
// bytes at `p`.
uint16_t crc16(uint16_t crc, const uint8_t* p, size_t size) {
    static const auto table = [] {
        std::array<uint16_t, 256> t{};
        for (unsigned i = 0; i < 256; ++i) {
            unsigned c = i;
            for (int bit = 0; bit < 8; ++bit)
                c = (c & 1) != 0 ? (c >> 1) ^ 0xA001u : c >> 1;
            t[i] = static_cast<uint16_t>(c);
        }
        return t;
    }();
    for (size_t i = 0; i < size; ++i)
        crc = static_cast<uint16_t>((crc >> 8) ^ table[(crc ^ p[i]) & 0xFF]);
    return crc;
}

// The figures of the info frame whose tag is the `size` bytes at `tag` (the
// rest of the frame from the tag on).
InfoFigures readInfoFigures(const uint8_t* tag, size_t size) {
    auto bigEndian32 = [&](size_t at) {
        return (uint32_t{tag[at]} << 24) | (uint32_t{tag[at + 1]} << 16) | (uint32_t{tag[at + 2]} << 8) |
               tag[at + 3];
    };
    InfoFigures info;
    const uint32_t flags = bigEndian32(4);
    size_t at = 8;
    if ((flags & 1) != 0) {
        if (size < at + 4)
            return info;
        info.frames = bigEndian32(at);
        at += 4;
    }
    if ((flags & 2) != 0) {
        if (size < at + 4)
            return info;
        info.bytes = bigEndian32(at);
        at += 4;
    }
    at += ((flags & 4) != 0 ? 100 : 0) + ((flags & 8) != 0 ? 4 : 0);
    // The LAME extension: the encoder's name, then at byte 21 the delay and
    // the padding, twelve bits each, and at byte 32 the frames' CRC.
    if (size < at + 36)
        return info;
    const uint8_t* lame = tag + at;
    if (std::memcmp(lame, "LAME", 4) != 0 && std::memcmp(lame, "Lavf", 4) != 0 && std::memcmp(lame, "Lavc", 4) != 0)
        return info;
    info.padding = ((uint32_t{lame[22]} & 0x0F) << 8) | lame[23];
    info.musicCrc = static_cast<uint16_t>((lame[32] << 8) | lame[33]);
    return info;
}

// The samples of delay libmpg123 adds on top of the encoder's: its own
// decoder delay, which it takes into account when it trims a stream.
constexpr uint32_t kDecoderDelay = 529;
// Map positions between polls of the cancel flag.
constexpr unsigned kPollInterval = 1u << 14;

class Mapper {
public:
    Mapper(const uint8_t* bytes, size_t size, uint32_t maxSeconds, const std::atomic<bool>* cancel)
        : bytes_(bytes), start_(mp3AudioStart(bytes, size)), end_(mp3AudioEnd(bytes, start_, size)),
          maxSeconds_(maxSeconds), cancel_(cancel), walked_(size) {
        // Zero bytes around the frames (padding some tools write) are no damage.
        dataStart_ = static_cast<size_t>(
            std::find_if(bytes_ + start_, bytes_ + end_, [](uint8_t b) { return b != 0; }) - bytes_);
        fillerFrom_ = end_;
        while (fillerFrom_ > dataStart_ && isTrailingFiller(bytes_[fillerFrom_ - 1]))
            --fillerFrom_;
    }

    Mp3FrameMap run() {
        size_t pos = start_;
        while (!stopped() && end_ - pos >= 4) {
            const void* sync = std::memchr(bytes_ + pos, 0xFF, end_ - pos - 3);
            if (sync == nullptr)
                break;
            const size_t at = static_cast<size_t>(static_cast<const uint8_t*>(sync) - bytes_);
            poll();
            // A header an earlier walk passed starts nothing new: the chain
            // from it is the rest of that walk's, which confirmed nothing
            // there.
            const size_t chainEnd = walked_.marked(at) ? at : walkChain(at);
            // Never back into bytes that already went to the decoder (a
            // last frame cut off by the end of the data ends there).
            pos = std::max(chainEnd > at ? chainEnd : at + 1, lastEnd_);
            walked_.releaseBelow(pos);
        }
        finish();
        return std::move(map_);
    }

private:
    bool stopped() const { return map_.formatChanges || map_.overLimit; }

    void poll() {
        if (++polls_ % kPollInterval == 0)
            throwIfCancelled(cancel_);
    }

    // Follows the frames from `at` for as long as each starts where the
    // previous one ended. Returns where the last confirmed frame ended, or
    // `at` when none was confirmed.
    //
    // Every header a walk passes is marked. A later walk that reaches such
    // a header goes on along the same chain, so once it has passed three of
    // them it has seen the rest of the run of one format it joined there
    // (runs on that chain are shorter than four frames, or the earlier walk
    // would have confirmed them) and nothing ahead can confirm a frame: it
    // stops there as at damage. So every walk passes at most three headers
    // another walk passed before it, and the map takes time linear in the
    // file's size whatever its bytes.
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
        unsigned passedBefore = 0;         // headers of this walk an earlier walk passed

        auto confirm = [&](const ChainFrame& f) {
            if (held)
                accept(*held);
            held = f;
            confirmedEnd = f.offset + f.header.bytes;
            walked_.releaseBelow(confirmedEnd); // behind where the scan goes on
        };
        for (;;) {
            poll();
            if (end_ - pos < 4) {
                endsAtData = pos >= fillerFrom_;
                break;
            }
            if (walked_.marked(pos) && ++passedBefore == kConfirmFrames)
                break; // as at damage: see above
            walked_.mark(pos);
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
                endsAtData = pos >= fillerFrom_;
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
            const bool earlierReal = startsAtData || confirmedBefore;
            if (!segment || !sameFormat(*segment, *h)) {
                segment = h;
                segmentFrames = 0;
                // Shorter segments before the first confirmed one count
                // only when the chain starts where the data does.
                if (!earlierReal)
                    pending.clear();
            }
            const ChainFrame frame{pos, *h};
            if (++segmentFrames < kConfirmFrames) {
                // Confirming the pending frames stops the map at the first of
                // another format, so none after it is kept: however long the
                // chain, they take little memory.
                if (pending.empty() || sameFormat(pending.front().header, pending.back().header))
                    pending.push_back(frame);
            } else if (segmentFrames == kConfirmFrames) {
                // Shorter segments before this one in the chain are real when
                // something real precedes them too.
                for (const ChainFrame& f : pending)
                    confirm(f);
                pending.clear();
                confirm(frame);
                confirmedBefore = true;
            } else {
                confirm(frame);
            }
            pos += h->bytes;
        }

        if (!endsAtData) {
            // `held` is left out: what follows it is no frame.
            if (held)
                leftOut_.push_back({held->offset, held->header.bytes, held->header.samples});
            return confirmedEnd;
        }
        if (startsAtData || confirmedBefore)
            for (const ChainFrame& f : pending)
                confirm(f);
        if (held) {
            accept(*held);
            // The stream's last frame, as its encoder wrote it.
            tailAtDataEnd_ = !cutTail && lastEnd_ == held->offset + held->header.bytes;
        }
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

    // Where the tag of a LAME/Xing info frame, which encoders write first in
    // a stream, starts in `f`; null when `f` is no info frame.
    const uint8_t* infoTag(const ChainFrame& f) const {
        if (f.header.layer != 3)
            return nullptr;
        const size_t at = 4 + (f.header.crc ? 2 : 0) + sideInfoBytes(f.header);
        if (f.header.bytes < at + 8)
            return nullptr;
        const uint8_t* tag = bytes_ + f.offset + at;
        return std::memcmp(tag, "Xing", 4) == 0 || std::memcmp(tag, "Info", 4) == 0 ? tag : nullptr;
    }

    // Whether `f` can be the first frame of a stream: it needs no data from
    // frames before it, and the frame after it is of the same layer.
    bool opensStream(const ChainFrame& f) const {
        if (reservoirOf(bytes_ + f.offset, f.header).reach != 0)
            return false;
        const size_t next = f.offset + f.header.bytes;
        if (end_ - next < 4)
            return false;
        const std::optional<Header> h = parseHeader(bytes_ + next);
        return h && h->layer == f.header.layer;
    }

    // Adds a confirmed frame to the map, in file order.
    //
    // The decoder starts clean on the first frame it is given, so the first
    // stream is decoded from its first frame, also after bytes that are no
    // frame, when that frame can open a stream. After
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
        if (map_.pieces.empty()) {
            const uint8_t* tag = infoTag(f);
            if (tag != nullptr) {
                info_ = readInfoFigures(tag, static_cast<size_t>(bytes_ + f.offset + f.header.bytes - tag));
                infoFrame_ = true;
            }
            hadGap_ = f.offset != dataStart_ && tag == nullptr && !opensStream(f);
        } else {
            hadGap_ = true;
        }
        map_.pieces.push_back({f.offset, 0});
        reservoir_ = 0;
        cleanHistory_ = 0;
    }

    void addFrame(const ChainFrame& f, size_t bytes, bool keep) {
        map_.frames.push_back({streamSize_, f.header.samples, keep});
        map_.pieces.back().size += bytes;
        streamSize_ += bytes;
        lastEnd_ = f.offset + bytes;
        tailAtDataEnd_ = false;
        if (keep)
            map_.samples += f.header.samples;
        map_.overLimit = map_.samples > limit_;
    }

    // After a gap, what the stream's info frame says of it. When its counts
    // of frames and bytes and its CRC of the frames are those of the frames
    // found (those left out before a gap included), no frame is missing or
    // damaged and the gaps hold only bytes put in between frames: every
    // frame is decoded as in the intact file, and the decoder trims both
    // ends itself. (Without the CRC, bytes put inside a frame would pass the
    // counts and the frame's damage would be heard.) Otherwise the decoder
    // stops short of the end it would trim, and the encoder's padding is cut
    // here when the stream's last frame is there.
    void finish() {
        if (!hadGap_ || !infoFrame_ || stopped() || map_.frames.empty())
            return;
        size_t bytes = streamSize_;
        for (const FoundFrame& f : leftOut_)
            bytes += f.bytes;
        const size_t frames = map_.frames.size() - 1 + leftOut_.size();
        if (info_.frames && info_.bytes && info_.musicCrc && *info_.frames == frames && *info_.bytes == bytes) {
            feedEveryFrame(everyFrame());
            if (intact_)
                return;
        }
        // (With as many frames as it counts, the decoder trims the end itself.)
        const bool decoderTrims = info_.frames && map_.frames.size() - 1 >= *info_.frames;
        if (tailAtDataEnd_ && !decoderTrims && info_.padding && *info_.padding > kDecoderDelay)
            map_.endPadding = *info_.padding - kDecoderDelay;
    }

    // Every frame found, in file order: those of the map and those left out.
    std::vector<FoundFrame> everyFrame() const {
        std::vector<FoundFrame> accepted;
        accepted.reserve(map_.frames.size());
        size_t frame = 0;
        for (const Mp3Piece& piece : map_.pieces) {
            const size_t pieceStart = frame < map_.frames.size() ? map_.frames[frame].streamOffset : 0;
            const size_t pieceEnd = pieceStart + piece.size;
            for (; frame < map_.frames.size() && map_.frames[frame].streamOffset < pieceEnd; ++frame) {
                const size_t next = frame + 1 < map_.frames.size() ? map_.frames[frame + 1].streamOffset : streamSize_;
                accepted.push_back({piece.fileOffset + (map_.frames[frame].streamOffset - pieceStart),
                                    std::min(next, pieceEnd) - map_.frames[frame].streamOffset,
                                    map_.frames[frame].samples});
            }
        }
        std::vector<FoundFrame> all;
        all.reserve(accepted.size() + leftOut_.size());
        std::merge(accepted.begin(), accepted.end(), leftOut_.begin(), leftOut_.end(), std::back_inserter(all),
                   [](const FoundFrame& a, const FoundFrame& b) { return a.offset < b.offset; });
        return all;
    }

    // Remakes the map from `all`, every frame keeping its audio, when they
    // are the intact stream: the CRC of the frames after the info frame (the
    // first) is the info frame's.
    void feedEveryFrame(const std::vector<FoundFrame>& all) {
        uint16_t crc = 0;
        for (size_t k = 1; k < all.size(); ++k)
            crc = crc16(crc, bytes_ + all[k].offset, all[k].bytes);
        if (crc != *info_.musicCrc)
            return;
        map_.pieces.clear();
        map_.frames.clear();
        map_.samples = 0;
        size_t stream = 0;
        for (const FoundFrame& f : all) {
            if (map_.pieces.empty() || map_.pieces.back().fileOffset + map_.pieces.back().size != f.offset)
                map_.pieces.push_back({f.offset, 0});
            map_.pieces.back().size += f.bytes;
            map_.frames.push_back({stream, f.samples, true});
            stream += f.bytes;
            map_.samples += f.samples;
        }
        map_.overLimit = map_.samples > limit_;
        intact_ = true;
    }

    const uint8_t* bytes_;
    size_t start_, end_;
    size_t dataStart_;  // the first byte that is not zero
    size_t fillerFrom_; // from here to the end of the data only filler bytes
    uint32_t maxSeconds_;
    const std::atomic<bool>* cancel_;
    unsigned polls_ = 0;
    PositionMarks walked_; // headers that walks passed
    Mp3FrameMap map_;
    uint64_t limit_ = 0;
    size_t lastEnd_ = 0;     // where the last accepted frame ended in the file
    size_t streamSize_ = 0;  // bytes in the stream of accepted frames so far
    uint64_t reservoir_ = 0; // frame data since the first frame after the last gap
    bool hadGap_ = false;
    uint64_t cleanHistory_ = 0; // samples of the frames just before, each decoded from its own data
    bool infoFrame_ = false;    // the first piece starts with an info frame
    InfoFigures info_;
    bool tailAtDataEnd_ = false; // the last accepted frame is whole and ends the audio data
    std::vector<FoundFrame> leftOut_; // confirmed frames left out because damage followed them
    bool intact_ = false;             // the frames found make the intact stream
};

} // namespace

Mp3FrameMap mapMp3Frames(const uint8_t* bytes, size_t size, uint32_t maxSeconds, const std::atomic<bool>* cancel) {
    return Mapper(bytes, size, maxSeconds, cancel).run();
}

} // namespace ensemble
