// SPDX-License-Identifier: GPL-3.0-or-later
// Saving and restoring through the CLAP state extension: the plug-in's own
// blob, songs named by state, and the order in which a host restores a
// project (program, then every saved state, then the input parameters).
#include "clap_instance.h"
#include "halvorn_driver.h"
#include "module_under_test.h"
#include "test_song.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

using namespace hzhost;

namespace {

class ClapState : public ::testing::Test {
protected:
    void SetUp() override
    {
        song = dir.file("cancion de prueba.wav");
        writeTestSong(song, 3.0);
    }

    TempDir dir;
    std::string song;
    TestHost host;
};

} // namespace

TEST_F(ClapState, FreshInstanceSavesEveryStateAndItsInputParameters)
{
    ClapInstance plugin(clapModuleUnderTest(), host);
    const DpfStateBlob blob = savedState(plugin);

    EXPECT_EQ(blob.program, 0);
    std::set<std::string> keys;
    for (const auto& [key, value] : blob.states)
        keys.insert(key);
    EXPECT_EQ(keys, (std::set<std::string>{"source", "generate", "export", "info", "cuts", "action", "wave",
                                           "analyze"}));
    EXPECT_EQ(*blob.findState("source"), "");
    EXPECT_EQ(*blob.findState("info"), "0 0 0 0 1 0 8 100 0 0 ");

    // Only inputs are saved; integers as whole numbers.
    ASSERT_EQ(blob.parameters.size(), 18u);
    EXPECT_EQ(blob.parameters.front().first, "start");
    EXPECT_EQ(blob.parameters.back().first, "bypass");
    EXPECT_EQ(*blob.findParameter("slices"), "1");
    EXPECT_EQ(blob.findParameter("status"), nullptr);
}

TEST_F(ClapState, SongNamedByStateLoads)
{
    ClapInstance plugin(clapModuleUnderTest(), host);
    setState(plugin, "source", song);
    EXPECT_EQ(plugin.paramValue(kHzStatus), kHzBusy);
    ASSERT_EQ(waitWhileBusy(plugin), kHzReady) << readInfo(plugin).raw;

    EXPECT_NEAR(plugin.paramValue(kHzDuration), 3.0, 1e-4);
    // The default selection (0 to 8 s) is brought inside the 3 s song.
    EXPECT_EQ(plugin.paramValue(kHzStart), 0.0);
    EXPECT_NEAR(plugin.paramValue(kHzEnd), 3.0, 1e-4);

    const DpfStateBlob blob = savedState(plugin);
    EXPECT_EQ(*blob.findState("source"), song);
    std::istringstream wave(*blob.findState("wave"));
    int values = 0;
    double v = 0, peak = 0;
    while (wave >> v) {
        ++values;
        peak = std::max(peak, v);
    }
    EXPECT_EQ(values, 400);
    EXPECT_GT(peak, 0.5);
    EXPECT_EQ(readInfo(plugin).message,
              "Audio listo. Marca un fragmento de 0.25 a 32 segundos; revisa BPM y genera.");
}

TEST_F(ClapState, MissingSongEndsInAnErrorWithAMessage)
{
    ClapInstance plugin(clapModuleUnderTest(), host);
    setState(plugin, "source", dir.file("no-existe.wav"));
    EXPECT_EQ(waitWhileBusy(plugin), kHzError);
    EXPECT_FALSE(readInfo(plugin).message.empty());
}

TEST_F(ClapState, FailedLoadAfterASongLeavesNoneShowing)
{
    ClapInstance plugin(clapModuleUnderTest(), host);
    setState(plugin, "source", song);
    ASSERT_EQ(waitWhileBusy(plugin), kHzReady) << readInfo(plugin).raw;
    setParams(plugin, {{kHzStart, 0.5}, {kHzEnd, 2.25}});

    const std::string missing = dir.file("no-existe.wav");
    setState(plugin, "source", missing);
    ASSERT_EQ(waitWhileBusy(plugin), kHzError);

    // The song was released: no waveform and no duration, for the editor and
    // for the host; the failed file and the reason stay, and so does the
    // selection.
    EXPECT_EQ(plugin.paramValue(kHzDuration), 0.0);
    const DpfStateBlob blob = savedState(plugin);
    EXPECT_EQ(*blob.findState("wave"), "");
    EXPECT_EQ(*blob.findState("source"), missing);
    EXPECT_EQ(readInfo(plugin).message, "No se pudo abrir el audio. Localiza el archivo de nuevo.");
    EXPECT_EQ(plugin.paramValue(kHzStart), 0.5);
    EXPECT_EQ(plugin.paramValue(kHzEnd), 2.25);
}

TEST_F(ClapState, SavedStateRestoresIntoAFreshInstance)
{
    std::string blob;
    {
        ClapInstance a(clapModuleUnderTest(), host);
        setState(a, "source", song);
        ASSERT_EQ(waitWhileBusy(a), kHzReady);
        setParams(a, {{kHzStart, 0.5}, {kHzEnd, 2.5}, {kHzTempo, 90}, {kHzPitch, 3}, {kHzSlices, 2},
                      {kHzOutput, -6}, {kHzGate, 1}});
        DpfStateBlob program;
        program.program = 2;
        ASSERT_TRUE(a.loadState(program.serialize()));
        blob = a.saveState();
    }

    // A host restores projects more than once per session; each restore must
    // end with the song loaded, whatever the worker was doing meanwhile.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        ClapInstance b(clapModuleUnderTest(), host);
        ASSERT_TRUE(b.loadState(blob));
        ASSERT_EQ(waitForStatus(b, {kHzReady, kHzError}), kHzReady) << readInfo(b).raw;

        EXPECT_EQ(b.paramValue(kHzStart), 0.5);
        EXPECT_EQ(b.paramValue(kHzEnd), 2.5);
        EXPECT_EQ(b.paramValue(kHzTempo), 90);
        EXPECT_EQ(b.paramValue(kHzPitch), 3);
        EXPECT_EQ(b.paramValue(kHzSlices), 2);
        EXPECT_EQ(b.paramValue(kHzMode), 2);
        EXPECT_EQ(b.paramValue(kHzOutput), -6);
        EXPECT_EQ(b.paramValue(kHzGate), 1);
        EXPECT_NEAR(b.paramValue(kHzDuration), 3.0, 1e-4);
        const DpfStateBlob restored = savedState(b);
        EXPECT_EQ(*restored.findState("source"), song);
        EXPECT_EQ(restored.program, 2);
    }
}

TEST_F(ClapState, ProjectRestoreWithChangedGenerationParametersKeepsTheLoad)
{
    // Every generation parameter differs from its default, so each one, set
    // after the "source" state, would invalidate a load already under way.
    DpfStateBlob project;
    project.program = 1;
    for (const char* key : {"action", "analyze", "cuts", "export", "generate", "info", "wave"})
        project.state(key, "");
    project.state("source", song);
    project.parameter("start", "1").parameter("end", "2.25").parameter("source_bpm", "128.5")
        .parameter("tempo", "92").parameter("pitch", "-2").parameter("slices", "0").parameter("mode", "1")
        .parameter("variation", "2").parameter("seed", "77").parameter("fade", "9").parameter("length", "80")
        .parameter("reverse", "1").parameter("tone", "-30").parameter("output", "-3").parameter("play", "0")
        .parameter("loop", "0").parameter("gate", "1").parameter("bypass", "0");

    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        ClapInstance plugin(clapModuleUnderTest(), host);
        ASSERT_TRUE(plugin.loadState(project.serialize()));
        ASSERT_EQ(waitForStatus(plugin, {kHzReady, kHzError}), kHzReady) << readInfo(plugin).raw;
        EXPECT_EQ(plugin.paramValue(kHzStart), 1.0);
        EXPECT_EQ(plugin.paramValue(kHzEnd), 2.25);
        EXPECT_EQ(plugin.paramValue(kHzSourceBpm), 128.5);
        EXPECT_EQ(plugin.paramValue(kHzVariation), 2);
        EXPECT_EQ(plugin.paramValue(kHzLoop), 0);
        EXPECT_EQ(plugin.paramValue(kHzDirty), 1);
    }
}

TEST_F(ClapState, StateSurvivesHostsThatStreamInSmallPieces)
{
    // CLAP lets a host's streams take or give fewer bytes than asked for.
    ClapInstance a(clapModuleUnderTest(), host);
    setState(a, "source", song);
    ASSERT_EQ(waitWhileBusy(a), kHzReady);
    setParams(a, {{kHzTempo, 91}});
    const std::string whole = a.saveState();
    ASSERT_GT(whole.size(), 1000u) << "the wave text should make the blob large";
    const std::string pieces = a.saveState(100);
    EXPECT_TRUE(pieces == whole) << "saving through 100-byte writes gives a different blob: " << pieces.size()
                                 << " bytes instead of " << whole.size() << ", starting "
                                 << pieces.substr(0, 120);

    ClapInstance b(clapModuleUnderTest(), host);
    ASSERT_TRUE(b.loadState(whole, 7));
    ASSERT_EQ(b.paramValue(kHzTempo), 91) << "loading through 7-byte reads lost the parameters";
    ASSERT_EQ(waitForStatus(b, {kHzReady, kHzError}), kHzReady) << readInfo(b).raw;
    EXPECT_EQ(*savedState(b).findState("source"), song);
}
