// SPDX-License-Identifier: GPL-3.0-or-later
// Songs on disk for the job tests, written by the engine's own WAV writer,
// and a held file that keeps the worker inside a load for as long as a test
// needs a job in flight.
#pragma once
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "engine/audio.h"
#include "engine/wav_writer.h"
#include "tests/host/non_regular_files.h"

namespace hztest {

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "hz-plugin-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Decaying clicks on every beat over a quiet tone: something to find a tempo
// and onsets in.
inline ensemble::Audio clickSong(double seconds, uint32_t rate = 44100, double bpm = 120.0)
{
    ensemble::Audio audio;
    audio.sampleRate = rate;
    const size_t frames = static_cast<size_t>(seconds * rate);
    audio.samples.resize(frames * 2);
    const double beat = 60.0 / bpm * rate;
    for (size_t i = 0; i < frames; ++i)
    {
        const double inBeat = std::fmod(static_cast<double>(i), beat);
        const double click = std::exp(-inBeat / (0.01 * rate)) * std::sin(inBeat * 0.3);
        const double tone = 0.1 * std::sin(2.0 * M_PI * 220.0 * static_cast<double>(i) / rate);
        audio.samples[2 * i] = static_cast<float>(0.7 * click + tone);
        audio.samples[2 * i + 1] = static_cast<float>(0.6 * click + tone);
    }
    return audio;
}

inline std::string writeSong(const TempFolder& folder, const std::string& name, double seconds, uint32_t rate = 44100)
{
    const std::string path = folder.file(name);
    ensemble::writeWav24(path, clickSong(seconds, rate), 1.0f);
    return path;
}

// A file given as a song that the test holds a write lease on: the worker's
// load waits in opening it until release(), and then fails (no song in it).
class BlockingSong : public hznonregular::LeasedFile {
public:
    explicit BlockingSong(const TempFolder& folder) : LeasedFile(folder.file("held.wav"), "no es audio") {}
};

} // namespace hztest
