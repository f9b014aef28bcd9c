// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>

namespace ensemble {

// Where the audio data of an MP3 file starts: past the ID3v2 tags in front.
size_t mp3AudioStart(const uint8_t* bytes, size_t size);

// Where it ends: before the tags and other trailers that programs append to
// a finished file (ID3v1 with its TAG+ extension, Lyrics3 v1 and v2, APE
// with or without its header, ID3v2 with a footer), in any order, also when
// line ends, spaces or zeros follow them. `start` is where the audio starts.
size_t mp3AudioEnd(const uint8_t* bytes, size_t start, size_t size);

// Bytes that may follow the last frame without being damage: zeros, line
// ends and spaces that tools leave after a file.
inline bool isTrailingFiller(uint8_t b) { return b == 0 || b == '\n' || b == '\r' || b == ' '; }

} // namespace ensemble
