// The main road through the editor with real pointer events: select a
// fragment on the waveform, turn a knob, estimate the tempo, create the set,
// pick a variation, listen, play a pad; each step checked on the plug-in.
#include "editor_driver.h"
#include "halvorn_driver.h"
#include "module_under_test.h"
#include "test_song.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace hzhost;
using hzwin::EditorDriver;

namespace {

constexpr double kSongSeconds = 12.0;

// Seconds under window pixel x on the waveform, as the editor computes it.
double waveformSeconds(const EditorDriver& driver, int windowX)
{
    const double fraction = (double(driver.canvasX(windowX)) - 40.0) / 1000.0;
    return std::clamp(fraction, 0.0, 1.0) * kSongSeconds;
}

class EditorMainRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeTestSong(song, kSongSeconds, 48000, 120.0);
        plugin.activate(48000.0, 256);
    }

    // Loads the song the way a restored project does and lets the editor
    // take up its waveform and duration.
    void loadSong(EditorDriver& driver)
    {
        setState(plugin, "source", song);
        ASSERT_TRUE(driver.runUntil([&] { return driver.status() == kHzReady; }));
        driver.run(200);
    }

    TempDir dir;
    std::string song = dir.file("cancion.wav");
    TestHost host;
    ClapInstance plugin{clapModuleUnderTest(), host};
};

TEST_F(EditorMainRoad, FromSelectionToPads)
{
    EditorSession editor(plugin);
    EditorDriver driver(editor, plugin);
    loadSong(driver);
    EXPECT_DOUBLE_EQ(driver.param(kHzDuration), kSongSeconds);

    // Select from about 2 s to about 6 s, dragging right to left: the press
    // point becomes the end.
    const int fromX = driver.px(40.0f + 1000.0f * 6.0f / 12.0f);
    const int toX = driver.px(40.0f + 1000.0f * 2.0f / 12.0f);
    driver.drag(driver.canvasX(fromX), 222.0f, driver.canvasX(toX), 222.0f);
    ASSERT_TRUE(driver.runUntil([&] { return std::fabs(driver.param(kHzStart) - waveformSeconds(driver, toX)) < 1e-3; }, 20000))
        << "start " << driver.param(kHzStart);
    EXPECT_NEAR(driver.param(kHzEnd), waveformSeconds(driver, fromX), 1e-3);
    EXPECT_NEAR(driver.param(kHzStart), 2.0, 0.05);
    EXPECT_NEAR(driver.param(kHzEnd), 6.0, 0.05);

    // Turn the tempo knob up by dragging: 0.5 BPM per canvas unit.
    const int knobY = driver.py(390.0f);
    const int upY = knobY - 31;
    driver.drag(410.0f, driver.canvasY(knobY), 410.0f, driver.canvasY(upY));
    const double expectedTempo = 100.0 + (double(driver.canvasY(knobY)) - double(driver.canvasY(upY))) * 0.5;
    ASSERT_TRUE(driver.runUntil([&] { return std::fabs(driver.param(kHzTempo) - expectedTempo) < 0.01; }, 20000))
        << "tempo " << driver.param(kHzTempo);

    // Estimate the tempo; the result lands in source_bpm.
    driver.click(310.0f, 120.0f);
    ASSERT_TRUE(driver.runUntil([&] { return readInfo(plugin).analysisCount == 1; }));
    const HzInfo analysed = readInfo(plugin);
    ASSERT_TRUE(analysed.analysisOk) << analysed.message;
    ASSERT_TRUE(driver.runUntil([&] { return std::fabs(driver.param(kHzSourceBpm) - analysed.sourceBpm) < 0.01; }, 20000));
    EXPECT_GE(driver.param(kHzSourceBpm), 30.0);
    EXPECT_LE(driver.param(kHzSourceBpm), 240.0);

    // Create the three proposals.
    driver.click(900.0f, 120.0f);
    ASSERT_TRUE(driver.runUntil([&] { return driver.status() == kHzGenerated; }, 60000)) << readInfo(plugin).message;
    driver.run(100);
    EXPECT_DOUBLE_EQ(driver.param(kHzDirty), 0.0);

    // Pick "2 / ALTERNATIVA".
    driver.click(666.0f, 596.0f);
    ASSERT_TRUE(driver.runUntil([&] { return driver.param(kHzVariation) == 2.0; }, 20000));

    // Listen: play switches on, stays on, and the variant sounds.
    driver.click(100.0f, 641.0f);
    ASSERT_TRUE(driver.runUntil([&] { return driver.param(kHzPlay) == 1.0; }, 20000));
    driver.run(300);
    EXPECT_EQ(driver.param(kHzPlay), 1.0) << "the editor's poll switched play back off";
    EXPECT_GT(driver.lastPeak(), 0.01f);

    // Pause, then the first pad sounds on its own.
    driver.click(100.0f, 641.0f);
    ASSERT_TRUE(driver.runUntil([&] { return driver.param(kHzPlay) == 0.0; }, 20000));
    driver.run(100);
    driver.click(98.0f, 696.0f);
    const float pressPeak = driver.lastPeak();
    driver.run(200);
    EXPECT_GT(std::max(pressPeak, driver.lastPeak()), 0.01f) << "the pad did not sound";
}

TEST_F(EditorMainRoad, ListeningIsRefusedWhileSettingsArePending)
{
    EditorSession editor(plugin);
    EditorDriver driver(editor, plugin);
    loadSong(driver);

    // Loaded but never generated: the play button only shows a hint.
    driver.click(100.0f, 641.0f);
    driver.run(200);
    EXPECT_EQ(driver.param(kHzPlay), 0.0);
}

TEST_F(EditorMainRoad, ScrollAndButtonsEditTheirParameters)
{
    EditorSession editor(plugin);
    EditorDriver driver(editor, plugin);

    // One wheel step over "SALIDA / DB" raises the output by 1 dB.
    driver.scroll(930.0f, 510.0f, 1);
    ASSERT_TRUE(driver.runUntil([&] { return driver.param(kHzOutput) == -11.0; }, 20000)) << driver.param(kHzOutput);
    driver.scroll(930.0f, 510.0f, -3);
    ASSERT_TRUE(driver.runUntil([&] { return driver.param(kHzOutput) == -14.0; }, 20000)) << driver.param(kHzOutput);
    // Over the time fields the wheel does nothing.
    driver.scroll(150.0f, 308.0f, 2);
    driver.run(100);
    EXPECT_EQ(driver.param(kHzStart), 0.0);

    // Mode and cut count cycle; reverse, loop, gate and mute toggle.
    driver.click(490.0f, 120.0f);
    driver.click(670.0f, 120.0f);
    driver.click(900.0f, 308.0f);
    driver.click(335.0f, 641.0f);
    driver.click(480.0f, 641.0f);
    driver.click(1000.0f, 641.0f);
    ASSERT_TRUE(driver.runUntil([&] { return driver.param(kHzBypass) == 1.0; }, 20000));
    EXPECT_EQ(driver.param(kHzMode), 1.0);
    EXPECT_EQ(driver.param(kHzSlices), 2.0);
    EXPECT_EQ(driver.param(kHzReverse), 1.0);
    EXPECT_EQ(driver.param(kHzLoop), 0.0);
    EXPECT_EQ(driver.param(kHzGate), 1.0);

    // "OTRA VARIANTE" advances the seed, selects proposal 1 and asks for a
    // generation (which fails without a song).
    driver.click(670.0f, 488.0f);
    ASSERT_TRUE(driver.runUntil([&] { return driver.param(kHzSeed) == 2.0; }, 20000));
    EXPECT_EQ(driver.param(kHzVariation), 1.0);
    EXPECT_TRUE(driver.runUntil([&] { return driver.status() == kHzError; }, 10000)) << driver.status();
}

} // namespace
