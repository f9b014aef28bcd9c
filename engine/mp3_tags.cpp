// SPDX-License-Identifier: GPL-3.0-or-later
// The tags around the frames of an MP3 file. A trailer left among the frames
// would read as damage after the last one, and the last frame, whose end
// nothing would then confirm, would be lost; so every known kind is taken
// off before the frames are mapped.
#include "engine/mp3_tags.h"

#include <algorithm>
#include <cstring>

namespace ensemble {
namespace {

constexpr size_t kId3v1Bytes = 128;
constexpr size_t kTagPlusBytes = 227;  // the extended ID3v1 block before an ID3v1 tag
constexpr size_t kApeFooterBytes = 32; // also the size of an APE header
constexpr size_t kId3v2Bytes = 10;     // an ID3v2 header, and its footer
constexpr size_t kLyricsV1Max = 5100;  // the most lyrics a Lyrics3 v1 tag holds
constexpr char kLyricsBegin[] = "LYRICSBEGIN";
constexpr size_t kLyricsBeginBytes = sizeof kLyricsBegin - 1;

uint32_t syncsafe(const uint8_t* p) {
    return (uint32_t{p[0]} << 21) | (uint32_t{p[1]} << 14) | (uint32_t{p[2]} << 7) | p[3];
}

bool isSyncsafe(const uint8_t* p) { return (p[0] | p[1] | p[2] | p[3]) < 0x80; }

uint32_t littleEndian32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

bool startsWith(const uint8_t* p, const char* text) { return std::memcmp(p, text, std::strlen(text)) == 0; }

// The size of an ID3v2 header or footer's tag, both included; 0 when `p` is
// none with the given identifier.
uint64_t id3v2TagBytes(const uint8_t* p, const char* id) {
    if (!startsWith(p, id) || p[3] == 0xFF || p[4] == 0xFF || !isSyncsafe(p + 6))
        return 0;
    const bool footer = (p[5] & 0x10) != 0;
    return kId3v2Bytes + uint64_t{syncsafe(p + 6)} + (footer ? kId3v2Bytes : 0);
}

// The size of the known trailer that ends at `end` (at most `room` bytes
// long), or 0 when none does.
size_t trailerBefore(const uint8_t* bytes, size_t end, size_t room) {
    const uint8_t* tail = bytes + end;
    if (room >= kId3v1Bytes && startsWith(tail - kId3v1Bytes, "TAG")) {
        // An extended tag sits right before the ID3v1 tag it extends.
        const bool plus = room >= kId3v1Bytes + kTagPlusBytes &&
                          startsWith(tail - kId3v1Bytes - kTagPlusBytes, "TAG+");
        return kId3v1Bytes + (plus ? kTagPlusBytes : 0);
    }
    if (room >= kApeFooterBytes && startsWith(tail - kApeFooterBytes, "APETAGEX")) {
        // The size counts the items and the footer; a header may come first.
        const uint8_t* footer = tail - kApeFooterBytes;
        const bool header = (littleEndian32(footer + 20) & 0x80000000u) != 0;
        const uint64_t size = uint64_t{littleEndian32(footer + 12)} + (header ? kApeFooterBytes : 0);
        if (size >= kApeFooterBytes && size <= room)
            return static_cast<size_t>(size);
    }
    if (room >= kId3v2Bytes && startsWith(tail - kId3v2Bytes, "3DI")) {
        // An ID3v2 tag appended with its footer: the footer repeats the
        // header's size, and the header must be where it says.
        const uint64_t size = id3v2TagBytes(tail - kId3v2Bytes, "3DI");
        if (size >= 2 * kId3v2Bytes && size <= room && id3v2TagBytes(tail - size, "ID3") == size)
            return static_cast<size_t>(size);
    }
    if (room >= 15 && startsWith(tail - 9, "LYRICS200")) {
        // Lyrics3 v2: six digits give the size of what comes before them.
        size_t size = 0;
        for (const uint8_t* d = tail - 15; d < tail - 9; ++d) {
            if (*d < '0' || *d > '9')
                return 0;
            size = size * 10 + (*d - '0');
        }
        const size_t whole = size + 15;
        if (size >= kLyricsBeginBytes && whole <= room && startsWith(tail - whole, kLyricsBegin))
            return whole;
        return 0;
    }
    if (room >= 9 + kLyricsBeginBytes && startsWith(tail - 9, "LYRICSEND")) {
        // Lyrics3 v1 has no size: its start is the last "LYRICSBEGIN" within
        // reach.
        const size_t reach = std::min(room, kLyricsV1Max + 9 + kLyricsBeginBytes);
        for (size_t whole = 9 + kLyricsBeginBytes; whole <= reach; ++whole)
            if (startsWith(tail - whole, kLyricsBegin))
                return whole;
    }
    return 0;
}

} // namespace

size_t mp3AudioStart(const uint8_t* bytes, size_t size) {
    size_t pos = 0;
    while (size - pos >= kId3v2Bytes) {
        const uint64_t tag = id3v2TagBytes(bytes + pos, "ID3");
        if (tag == 0 || tag > size - pos)
            break;
        pos += static_cast<size_t>(tag);
    }
    return pos;
}

size_t mp3AudioEnd(const uint8_t* bytes, size_t start, size_t size) {
    size_t end = size;
    for (;;) {
        // Filler after a trailer goes with it; filler alone stays, the frame
        // map knows it for what it is. A trailer may end in such bytes
        // itself, so it is looked for at every place the filler could start.
        size_t trailerEnd = end;
        size_t trailer = trailerBefore(bytes, trailerEnd, trailerEnd - start);
        while (trailer == 0 && trailerEnd > start && isTrailingFiller(bytes[trailerEnd - 1])) {
            --trailerEnd;
            trailer = trailerBefore(bytes, trailerEnd, trailerEnd - start);
        }
        if (trailer == 0)
            return end;
        end = trailerEnd - trailer;
    }
}

} // namespace ensemble
