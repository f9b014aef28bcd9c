// SPDX-License-Identifier: GPL-3.0-or-later
// The plug-in object seen from the editor and the host: what one idle poll
// (info line + wave text) costs while a long song is loaded and a generation
// runs, and how long a load and a generation take end to end through the
// states, worker included.
//
// Target: one poll stays far below the editor's 16 ms idle period (well under
// 0.1 ms), also while the worker is busy, since it only copies under the lock.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine/wav_writer.h"
#include "plugin/halvorn_plugin.h"

START_NAMESPACE_DISTRHO
extern uint32_t d_nextBufferSize;
extern double d_nextSampleRate;
END_NAMESPACE_DISTRHO

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

ensemble::Audio song(double seconds, uint32_t rate)
{
    ensemble::Audio a;
    a.sampleRate = rate;
    const size_t frames = static_cast<size_t>(seconds * rate);
    a.samples.resize(2 * frames);
    for (size_t i = 0; i < frames; ++i)
    {
        const double t = static_cast<double>(i) / rate;
        const double beat = std::fmod(t, 0.5);
        const double v = std::exp(-beat * 30.0) * std::sin(2 * 3.14159265358979 * 80.0 * beat) + 0.1 * std::sin(6.0 * t);
        a.samples[2 * i] = static_cast<float>(0.7 * v);
        a.samples[2 * i + 1] = static_cast<float>(0.6 * v);
    }
    return a;
}

int status(const DISTRHO::HalvornPlugin& p)
{
    return static_cast<int>(p.getParameterValue(DISTRHO::kParamStatus));
}

void waitWhileBusy(const DISTRHO::HalvornPlugin& p)
{
    while (status(p) == DISTRHO::kStatusBusy)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

// Average cost of one editor poll over `count` polls.
double pollMicroseconds(const DISTRHO::HalvornPlugin& p, int count)
{
    size_t sink = 0;
    const auto t0 = Clock::now();
    for (int i = 0; i < count; ++i)
        sink += p.getReportCount() + p.getInfo().size() + p.getWave().size() + static_cast<size_t>(p.isPlaying());
    const double us = msSince(t0) * 1000.0 / count;
    if (sink == 0)
        std::printf("(empty poll)\n");
    return us;
}

} // namespace

int main()
{
    char folder[] = "/tmp/hz-plugin-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return 1;
    const std::string path = std::string(folder) + "/song.wav";
    ensemble::writeWav24(path, song(300.0, 44100), 1.0f);

    DISTRHO::d_nextBufferSize = 512;
    DISTRHO::d_nextSampleRate = 48000.0;
    {
        DISTRHO::HalvornPlugin plugin;
        std::printf("idle poll, nothing loaded: %.2f us\n", pollMicroseconds(plugin, 20000));

        auto t0 = Clock::now();
        plugin.setState("source", path.c_str());
        waitWhileBusy(plugin);
        std::printf("load of a 5-minute 44.1 kHz song through state \"source\": %.1f ms (status %d)\n",
                    msSince(t0), status(plugin));
        std::printf("idle poll, song loaded: %.2f us\n", pollMicroseconds(plugin, 20000));

        plugin.setParameterValue(DISTRHO::kParamStart, 10.0f);
        plugin.setParameterValue(DISTRHO::kParamEnd, 42.0f);
        plugin.setParameterValue(DISTRHO::kParamSlices, 2.0f);
        plugin.setParameterValue(DISTRHO::kParamTempo, 90.0f);
        t0 = Clock::now();
        plugin.setState("generate", "1");
        const double busyPoll = pollMicroseconds(plugin, 5000);
        waitWhileBusy(plugin);
        std::printf("generation of a 32 s fragment, 16 cuts, through state \"generate\": %.1f ms (status %d)\n",
                    msSince(t0), status(plugin));
        std::printf("idle poll while the worker generates: %.2f us\n", busyPoll);
    }
    unlink(path.c_str());
    rmdir(folder);
    return 0;
}
