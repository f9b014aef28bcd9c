// SPDX-License-Identifier: GPL-3.0-or-later
// What programs append to a finished MP3 file: tags of every known kind and
// stray line ends. None of it is damage, so the song's last frame, whose end
// only the end of the data confirms, must come through as in the bare file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio_import.h"
#include "tests/engine/test_files.h"
#include "tests/engine/test_mp3.h"

using namespace hztest;

namespace {

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes id3v1() {
    Bytes tag = text("TAG");
    tag.resize(128, 'x');
    tag[127] = 0; // genre 0: a zero as the very last byte
    return tag;
}

// The extended block that precedes an ID3v1 tag.
Bytes tagPlus() {
    Bytes tag = text("TAG+");
    tag.resize(227, 'y');
    return tag;
}

Bytes lyrics3v1() { return cat(cat(text("LYRICSBEGIN"), text("Una linea\r\nOtra linea")), text("LYRICSEND")); }

Bytes lyrics3v2() {
    const Bytes body = cat(text("LYRICSBEGIN"), text("IND00003110LYR00020[00:01]Una linea\r\n"));
    char size[8];
    std::snprintf(size, sizeof size, "%06zu", body.size());
    return cat(cat(body, text(size)), text("LYRICS200"));
}

Bytes ape(bool withHeader) {
    Bytes item;
    append32(item, 7);
    append32(item, 0);
    item = cat(item, text("Title"));
    item.push_back(0);
    item = cat(item, text("Cancion"));
    auto block = [&](bool header) {
        Bytes b = text("APETAGEX");
        append32(b, 2000);
        append32(b, static_cast<uint32_t>(item.size() + 32));
        append32(b, 1);
        append32(b, (withHeader ? 0x80000000u : 0u) | (header ? 0x20000000u : 0u));
        b.resize(b.size() + 8, 0);
        return b;
    };
    return withHeader ? cat(cat(block(true), item), block(false)) : cat(item, block(false));
}

// An ID3v2.4 tag with its footer, as appended at the end of a file.
Bytes id3v2WithFooter() {
    Bytes body = text("TIT2");
    body.insert(body.end(), {0, 0, 0, 8, 0, 0, 3});
    body = cat(body, text("Cancion"));
    auto tenBytes = [&](const char* id) {
        Bytes b = text(id);
        b.insert(b.end(), {4, 0, 0x10});
        for (int shift = 21; shift >= 0; shift -= 7)
            b.push_back(static_cast<uint8_t>((body.size() >> shift) & 0x7F));
        return b;
    };
    return cat(cat(tenBytes("ID3"), body), tenBytes("3DI"));
}

struct Trailer {
    const char* name;
    Bytes bytes;
};

std::vector<Trailer> trailers() {
    return {
        {"ID3v1", id3v1()},
        {"Lyrics3 v2 + ID3v1", cat(lyrics3v2(), id3v1())},
        {"Lyrics3 v2 alone", lyrics3v2()},
        {"Lyrics3 v1 + ID3v1", cat(lyrics3v1(), id3v1())},
        {"TAG+ + ID3v1", cat(tagPlus(), id3v1())},
        {"ID3v2.4 with footer", id3v2WithFooter()},
        {"APE with header", ape(true)},
        {"APE without header", ape(false)},
        {"APE + Lyrics3 v2 + ID3v1", cat(cat(ape(true), lyrics3v2()), id3v1())},
        {"LF", text("\n")},
        {"CR LF", text("\r\n")},
        {"spaces", text("   ")},
        {"zeros", Bytes(300, 0)},
        {"ID3v1 + LF", cat(id3v1(), text("\n"))},
        {"ID3v2.4 with footer + CR LF", cat(id3v2WithFooter(), text("\r\n"))},
    };
}

} // namespace

TEST(Mp3Trailers, SongAndShortClipDecodeAsWithoutThem) {
    TempDir dir;
    struct Take {
        const char* name;
        Bytes mp3;
    };
    Mp3Recipe clip{44100, 1, 6615, 64, false, ""};
    clip.signal = Mp3Signal::song;
    const std::vector<Take> takes = {{"song", encodeSong(dir, 8.0)}, {"0.15 s clip", encodeMp3(dir, clip)}};
    for (const Take& take : takes) {
        const ensemble::Audio clean = ensemble::decodeMp3(take.mp3);
        for (const Trailer& t : trailers()) {
            SCOPED_TRACE(std::string(take.name) + ", " + t.name);
            const ensemble::Audio a = ensemble::decodeMp3(cat(take.mp3, t.bytes));
            EXPECT_EQ(a.frames(), clean.frames());
            EXPECT_TRUE(a.samples == clean.samples);
        }
    }
}
