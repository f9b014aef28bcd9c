// SPDX-License-Identifier: GPL-3.0-or-later
// Songs made at test time and the temporary folder that holds them.
#pragma once

#include <cstdint>
#include <string>

namespace hzhost {

// A fresh folder under the system's temporary directory, removed with
// everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Writes a 16-bit stereo PCM WAV: a steady 220 Hz tone under a decaying
// 880 Hz accent on every beat at `bpm`, so every stretch of it sounds and its
// onsets are clear.
void writeTestSong(const std::string& path, double seconds, uint32_t sampleRate = 48000, double bpm = 120.0);

// Writes an MP3 of ten minutes at 48 kHz stereo, 320 kbit/s: one frame of a
// tone encoded by lame without bit reservoir or info frame, repeated. Its
// import takes about as long as any song's can (the frames are decoded one
// by one); the lame command-line encoder makes the frame.
void writeLongMp3(const std::string& path);

} // namespace hzhost
