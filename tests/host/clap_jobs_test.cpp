// SPDX-License-Identifier: GPL-3.0-or-later
// The worker's jobs asked for through states, followed through the status
// output parameter while the host keeps processing: tempo estimate,
// over five seconds, then generation and WAV export of a one-second fragment.
#include "clap_instance.h"
#include "halvorn_driver.h"
#include "module_under_test.h"
#include "test_song.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

using namespace hzhost;

namespace {

bool contains(const std::vector<double>& values, double v)
{
    return std::find(values.begin(), values.end(), v) != values.end();
}

} // namespace

TEST(ClapJobs, TempoEstimateGenerationAndExportThroughStates)
{
    TempDir dir;
    const std::string song = dir.file("song.wav");
    writeTestSong(song, 6.0, 48000, 120.0);

    TestHost host;
    ClapInstance plugin(clapModuleUnderTest(), host);
    plugin.activate(48000.0, 512);

    // Loading brings the default selection end (8 s) inside the 6 s song and
    // tells the host.
    OutputEvents seen;
    setState(plugin, "source", song);
    ASSERT_EQ(waitWhileBusy(plugin, 30000, &seen), kHzReady) << readInfo(plugin).raw;
    EXPECT_TRUE(contains(seen.valuesOf(kHzEnd), 6.0)) << "the end change was not reported to the host";
    EXPECT_TRUE(contains(seen.valuesOf(kHzDuration), 6.0));
    setParams(plugin, {{kHzStart, 0.0}, {kHzEnd, 5.0}});

    // Tempo estimate: status 1, the estimate lands in source_bpm (one decimal,
    // the song's 120 BPM or its half or double) and the plug-in reports that
    // change to the host.
    seen.clear();
    setState(plugin, "analyze", "1");
    ASSERT_EQ(waitWhileBusy(plugin, 30000, &seen), kHzReady) << readInfo(plugin).raw;
    const double bpm = plugin.paramValue(kHzSourceBpm);
    EXPECT_TRUE(std::fabs(bpm - 120) <= 2 || std::fabs(bpm - 60) <= 1 || std::fabs(bpm - 240) <= 4) << bpm;
    EXPECT_NEAR(bpm * 10, std::round(bpm * 10), 1e-3);
    HzInfo info = readInfo(plugin);
    EXPECT_EQ(info.analysisCount, 1u);
    EXPECT_TRUE(info.analysisOk);
    EXPECT_EQ(info.message.rfind("BPM estimado: ", 0), 0u) << info.message;
    if (bpm != 100.0) {
        const std::vector<double> reported = seen.valuesOf(kHzSourceBpm);
        EXPECT_TRUE(contains(reported, bpm)) << "source_bpm change was not reported to the host";
    }
    EXPECT_TRUE(contains(seen.valuesOf(kHzStatus), kHzReady));

    // Generation: status 3, settings no longer pending.
    setParams(plugin, {{kHzEnd, 1.0}, {kHzSourceBpm, 120}});
    seen.clear();
    setState(plugin, "generate", "1");
    ASSERT_EQ(waitWhileBusy(plugin, 60000, &seen), kHzGenerated) << readInfo(plugin).raw;
    EXPECT_EQ(plugin.paramValue(kHzDirty), 0.0);
    EXPECT_TRUE(contains(seen.valuesOf(kHzStatus), kHzGenerated));
    EXPECT_TRUE(contains(seen.valuesOf(kHzDirty), 0.0));
    EXPECT_EQ(readInfo(plugin).message,
              "Listo: compara Adaptado y tres propuestas. Pads MIDI: Do2 (36) en adelante.");

    // Export of the selected variant: status 5 and a 24-bit stereo WAV file.
    const std::string target = dir.file("exportado.wav");
    setState(plugin, "export", target);
    ASSERT_EQ(waitWhileBusy(plugin), kHzExported) << readInfo(plugin).raw;
    EXPECT_EQ(readInfo(plugin).message, "WAV exportado. Arrastralo a tu proyecto.");
    std::ifstream wav(target, std::ios::binary);
    ASSERT_TRUE(wav.good());
    const std::string header((std::istreambuf_iterator<char>(wav)), std::istreambuf_iterator<char>());
    ASSERT_GT(header.size(), 44u);
    EXPECT_EQ(header.substr(0, 4), "RIFF");
    EXPECT_EQ(header.substr(8, 4), "WAVE");
    EXPECT_EQ(uint8_t(header[22]), 2);  // channels
    EXPECT_EQ(uint8_t(header[34]), 24); // bits per sample

    // A generation parameter change makes the results stale again.
    setParams(plugin, {{kHzPitch, 2}});
    EXPECT_EQ(plugin.paramValue(kHzDirty), 1.0);
}

TEST(ClapJobs, JobsWithoutASongFail)
{
    TestHost host;
    ClapInstance plugin(clapModuleUnderTest(), host);
    for (const char* key : {"analyze", "generate"}) {
        SCOPED_TRACE(key);
        setState(plugin, key, "1");
        EXPECT_EQ(waitWhileBusy(plugin), kHzError);
        EXPECT_EQ(readInfo(plugin).message, "Carga una cancion WAV o MP3 primero.");
    }
    HzInfo info = readInfo(plugin);
    EXPECT_EQ(info.analysisCount, 1u);
    EXPECT_FALSE(info.analysisOk);
}
