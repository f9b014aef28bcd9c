// SPDX-License-Identifier: GPL-3.0-or-later
// `play` between the editor, the plug-in and a CLAP host: the user's switch
// reaches the plug-in at once and stands across the editor's idle ticks while
// the host does not process, and a stop the plug-in makes (the stop action,
// the end of a variant that does not loop) is what the host hears last, even
// when the user's switch of play is still waiting for the next process call.
#include "clap_instance.h"
#include "editor_session.h"
#include "halvorn_driver.h"
#include "module_under_test.h"
#include "test_song.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace hzhost;

namespace {

// Centres of the transport buttons in the fresh 840 x 638 window.
constexpr int kTransportY = 498;
constexpr int kPlayX = 80;  // "ESCUCHAR" / "PAUSAR"

// Long enough for many of the editor's 16 ms idle ticks.
constexpr int kIdleMs = 300;

class ClapEditorPlay : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeTestSong(dir.file("song.wav"), 3.0, 48000, 120.0);
        setState(plugin, "source", dir.file("song.wav"));
        ASSERT_EQ(waitWhileBusy(plugin), kHzReady);
        // One second at the song's own tempo; the editor allows play only
        // with a generated set.
        setParams(plugin, {{kHzStart, 0.0}, {kHzEnd, 1.0}, {kHzSourceBpm, 120}, {kHzTempo, 120}, {kHzSlices, 0},
                           {kHzLoop, 0}});
        setState(plugin, "generate", "1");
        ASSERT_EQ(waitWhileBusy(plugin, 60000), kHzGenerated) << readInfo(plugin).raw;
        ASSERT_EQ(plugin.paramValue(kHzPlay), 0.0);
    }

    TempDir dir;
    TestHost host;
    ClapInstance plugin{clapModuleUnderTest(), host};
};

// The values of `play` the host heard, in order.
std::vector<double> playHeard(const OutputEvents& events)
{
    return events.valuesOf(kHzPlay);
}

} // namespace

TEST_F(ClapEditorPlay, SwitchStandsAcrossIdleTicksBeforeAnyProcessCall)
{
    EditorSession editor(plugin);
    editor.click(kPlayX, kTransportY);
    editor.pump(kIdleMs);  // inactive: idle ticks only, no process call
    EXPECT_EQ(plugin.paramValue(kHzPlay), 1.0) << "the switch did not reach the plug-in or did not stand";

    // The host hears the switch, with its gesture, in the first process call.
    plugin.activate(48000.0, 256);
    const ProcessedAudio first = plugin.process(256);
    EXPECT_EQ(playHeard(first.events), std::vector<double>{1.0});
    bool begun = false, ended = false;
    for (const ClapEventStorage& e : first.events.events()) {
        begun = begun || (e.header.type == CLAP_EVENT_PARAM_GESTURE_BEGIN && e.gesture.param_id == kHzPlay);
        ended = ended || (e.header.type == CLAP_EVENT_PARAM_GESTURE_END && e.gesture.param_id == kHzPlay);
    }
    EXPECT_TRUE(begun && ended) << "the switch reached the host without its gesture";
    EXPECT_EQ(plugin.paramValue(kHzPlay), 1.0);
    EXPECT_GT(plugin.render(4096).rms(2048), 0.005) << "the variant does not play";
}

TEST_F(ClapEditorPlay, StopActionBeforeTheNextProcessCallStands)
{
    EditorSession editor(plugin);
    editor.click(kPlayX, kTransportY);
    ASSERT_EQ(plugin.paramValue(kHzPlay), 1.0);

    // The stop comes after the switch and before the process call that
    // carries the switch to the host, with no idle tick of the editor in
    // between (hence set by the host here, not by the editor's button).
    setState(plugin, "action", "stop");
    plugin.activate(48000.0, 256);
    const ProcessedAudio first = plugin.process(256);
    const std::vector<double> heard = playHeard(first.events);
    ASSERT_FALSE(heard.empty()) << "the host heard nothing of play";
    EXPECT_EQ(heard.back(), 0.0) << "the host was left with play on";
    EXPECT_EQ(plugin.paramValue(kHzPlay), 0.0) << "the switch was applied again over the stop";
    EXPECT_EQ(plugin.render(4096).peak(), 0.0f);
}

TEST_F(ClapEditorPlay, EndOfAVariantThatDoesNotLoopReachesTheHost)
{
    plugin.activate(48000.0, 256);
    EditorSession editor(plugin);
    editor.clearHostEvents();
    editor.click(kPlayX, kTransportY);
    // One second of material; the pump processes blocks on the clock however
    // slowly the editor draws. Done once the plug-in has stopped and the host
    // has heard a stop after the switch.
    const auto stopHeard = [&] {
        const std::vector<double> heard = playHeard(editor.hostEvents());
        return plugin.paramValue(kHzPlay) == 0.0 && heard.size() >= 2 && heard.back() == 0.0;
    };
    editor.pumpUntil(stopHeard, 60000);

    const std::vector<double> heard = playHeard(editor.hostEvents());
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), 1.0) << "the host did not hear the switch";
    EXPECT_EQ(heard.back(), 0.0) << "the host did not hear the stop";
    EXPECT_EQ(plugin.paramValue(kHzPlay), 0.0);
    EXPECT_EQ(plugin.paramValue(kHzPosition), 100.0);
}
