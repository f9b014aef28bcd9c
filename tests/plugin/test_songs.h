// SPDX-License-Identifier: GPL-3.0-or-later
// Songs on disk for the job tests, written by the engine's own WAV writer,
// and a named pipe that holds the worker inside a load for as long as a test
// needs a job in flight.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/audio.h"
#include "engine/wav_writer.h"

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

// A named pipe given as a song: the worker's load blocks opening it until
// release() opens the other end; the load then fails (a pipe has no size).
class BlockingSong {
public:
    explicit BlockingSong(const TempFolder& folder) : path_(folder.file("pipe.wav"))
    {
        if (mkfifo(path_.c_str(), 0600) != 0)
            throw std::runtime_error("mkfifo failed");
    }
    ~BlockingSong() { release(); }
    BlockingSong(const BlockingSong&) = delete;
    BlockingSong& operator=(const BlockingSong&) = delete;

    const std::string& path() const { return path_; }

    // Lets a reader blocked in open() go on; waits for one to be there.
    void release()
    {
        if (released_)
            return;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;)
        {
            const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
            {
                close(fd);
                break;
            }
            if (std::chrono::steady_clock::now() > deadline)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        released_ = true;
    }

private:
    std::string path_;
    bool released_ = false;
};

} // namespace hztest
