// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ensemble {

// One MPEG audio frame of the stream the decoder is given.
struct Mp3Frame {
    size_t streamOffset = 0; // where its header starts in the stream of kept frames
    uint32_t samples = 0;    // samples per channel it decodes to
    bool keepAudio = true;   // false: decoded only to prime the decoder, its audio is dropped
};

// A run of file bytes that goes to the decoder whole.
struct Mp3Piece {
    size_t fileOffset = 0;
    size_t size = 0;
};

// The frames of an MP3 file that really belong to a stream, found from their
// headers alone before anything is decoded.
struct Mp3FrameMap {
    uint32_t rate = 0; // the format of the first confirmed frames; 0 when there are none
    unsigned channels = 0;
    std::vector<Mp3Piece> pieces; // the confirmed frames of that format, in file order
    std::vector<Mp3Frame> frames;
    uint64_t samples = 0;        // the most samples per channel the kept frames can give
    bool formatChanges = false;  // confirmed frames of another format follow
    bool overLimit = false;      // mapping stopped: the frames hold more than `maxSeconds` of audio
    uint32_t endPadding = 0;     // samples at the end of the decoded stream that the encoder added and
                                 // the decoder's own trimming will not take off
};

// Walks the file's frame headers (tags and known trailers at either end
// skipped), in time linear in the file's size. A frame counts
// only as part of a chain of frames, each starting where the previous one
// ended, within a run of one format that is either four frames long or
// bounded on both sides by such runs or by the ends of the audio data; a
// frame whose end is followed by neither a frame nor the end of the data may
// hold damage and is left out. The first stream is decoded from its first
// frame when that frame can open a stream (it needs no data from before).
// After a gap between confirmed frames, the frames the decoder cannot
// rebuild from their own data keep no audio, unless the stream's info frame
// shows by its counts and CRC that the frames found are the intact stream
// (the gaps only put in between frames): then every frame is decoded.
// Without that, the encoder's padding that the info frame declares is left
// to the decoder as `endPadding`.
// Mapping stops at the first confirmed frames of another format, and once the
// frames hold clearly more than `maxSeconds` of audio (more than any trimming
// of encoder delay and padding could bring back under it). Polls `cancel`
// (null: never cancelled).
Mp3FrameMap mapMp3Frames(const uint8_t* bytes, size_t size, uint32_t maxSeconds,
                         const std::atomic<bool>* cancel = nullptr);

} // namespace ensemble
