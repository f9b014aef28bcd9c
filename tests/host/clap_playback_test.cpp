// SPDX-License-Identifier: GPL-3.0-or-later
// Playback as a host hears it: pads from MIDI and CLAP note events, note-off
// with and without gate, controllers 120 and 123, and a non-looping variant
// whose stop comes back to the host as a change of `play`.
#include "clap_instance.h"
#include "halvorn_driver.h"
#include "module_under_test.h"
#include "test_song.h"
#include "wav_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

using namespace hzhost;

namespace {

// Every block size and frame count below assumes this rate. At 48 kHz the 5 ms release is 240
// frames, so the 300 below leave 60 frames of margin. The exported WAVs must carry this same rate.
constexpr double kRate = 48000.0;
// Five milliseconds of release plus a little margin.
constexpr uint32_t kReleaseFrames = 300;

// The tests share one plug-in instance, built once for the suite with the cuts already generated.
// SetUp and each case's closing quiet() return it to a silent, stopped, looping state before the
// next case.
class ClapPlayback : public ::testing::Test {
protected:
    // Steps run in order: activate, load the 3 s song and wait for it to be ready, then set the
    // selection and generate. Any failed assertion ends this setup early.
    static void SetUpTestSuite()
    {
        dir = std::make_unique<TempDir>();
        writeTestSong(dir->file("song.wav"), 3.0, 48000, 120.0);
        host = std::make_unique<TestHost>();
        plugin = std::make_unique<ClapInstance>(clapModuleUnderTest(), *host);
        plugin->activate(kRate, 512);
        setState(*plugin, "source", dir->file("song.wav"));
        // The selection and the generate request only apply once the song has loaded, so the load
        // must reach ready first.
        ASSERT_EQ(waitWhileBusy(*plugin), kHzReady);
        // One second at the song's own tempo, four cuts (notes 36 to 39).
        setParams(*plugin, {{kHzStart, 0.0}, {kHzEnd, 1.0}, {kHzSourceBpm, 120}, {kHzTempo, 120}, {kHzSlices, 0}});
        setState(*plugin, "generate", "1");
        // Generation gets a longer wait than the load. On failure the raw info text explains why.
        ASSERT_EQ(waitWhileBusy(*plugin, 60000), kHzGenerated) << readInfo(*plugin).raw;
    }

    // The plug-in is built against *host, so it is destroyed before the host. The folder holding
    // song.wav goes last.
    static void TearDownTestSuite()
    {
        plugin.reset();
        host.reset();
        dir.reset();
    }

    // Dirty becomes non-zero when something changes after generation. Checking it here catches a
    // test that left the shared generated set out of date for the tests after it.
    void SetUp() override
    {
        ASSERT_NE(plugin, nullptr);
        ASSERT_EQ(plugin->paramValue(kHzDirty), 0.0) << "the generated set is no longer current";
        quiet();
    }

    // Stops the variant, releases every voice and checks the output is silent.
    static void quiet()
    {
        // Loop goes back to 1 because the non-looping test turns it off. Gate goes back to 0, so
        // each case turns it on itself.
        setParams(*plugin, {{kHzPlay, 0}, {kHzGate, 0}, {kHzLoop, 1}, {kHzBypass, 0}, {kHzVariation, 0}});
        // Controller 120 on channel 1 at frame 0 cuts every voice. The 2048 frames give the 5 ms
        // release time to finish.
        const ProcessedAudio tail = plugin->render(2048, InputEvents().midi(0, 0xB0, 120, 0));
        // Frames before kReleaseFrames may still hold the release fade; only the rest must be
        // silent.
        ASSERT_EQ(tail.peak(kReleaseFrames), 0.0f);
    }

    // These are static because SetUpTestSuite and TearDownTestSuite are static.
    static std::unique_ptr<TempDir> dir;
    static std::unique_ptr<TestHost> host;
    static std::unique_ptr<ClapInstance> plugin;
};

std::unique_ptr<TempDir> ClapPlayback::dir;
std::unique_ptr<TestHost> ClapPlayback::host;
std::unique_ptr<ClapInstance> ClapPlayback::plugin;

} // namespace

// The note comes at frame 700 of a 4096-frame block. It is sent on MIDI channel 1 (0x90), channel
// 6 (0x95) and as a CLAP note event, so pads answer on any channel.
TEST_F(ClapPlayback, NoteOn36PlaysTheFirstCutFromItsFrame)
{
    struct Case {
        const char* what;
        InputEvents events;
    };
    const Case cases[] = {
        {"midi channel 1", InputEvents().midi(700, 0x90, 36, 100)},
        {"midi channel 6", InputEvents().midi(700, 0x95, 36, 100)},
        {"clap note", InputEvents().noteOn(700, 36, 0.8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProcessedAudio out = plugin->render(4096, c.events);
        // Silence before frame 700 shows that the note starts at its own frame, not at the start
        // of the block.
        EXPECT_EQ(out.peak(0, 700), 0.0f);
        EXPECT_GT(out.rms(700, 4096), 0.005);
        EXPECT_LE(out.peak(), 1.0f) << "unwritten or unclamped output frames";
        quiet();
    }
}

// Each cut is checked against its exported WAV, note 36 playing cut 1, up to note 39 playing cut
// 4.
TEST_F(ClapPlayback, NotesFrom36PlayTheCutsTheExportWrites)
{
    // The cuts export writes each cut at the output level (-12 dB); a note of
    // full velocity plays it at the same level, so both must match.
    const std::string folder = dir->file("cortes");
    // Setting the "cuts" state to a folder starts the export. The test waits until the status
    // reads exported.
    setState(*plugin, "cuts", folder);
    ASSERT_EQ(waitWhileBusy(*plugin), kHzExported) << readInfo(*plugin).raw;

    for (int cut = 0; cut < 4; ++cut) {
        SCOPED_TRACE(cut);
        // File numbers start at 1 while cut and note offsets start at 0.
        const WavData wav = readWav(folder + "/Corte-" + std::to_string(cut + 1) + ".wav");
        ASSERT_EQ(wav.channels, 2);
        ASSERT_EQ(wav.sampleRate, uint32_t(kRate));
        const auto frames = uint32_t(wav.frames());
        ASSERT_GT(frames, 1000u);

        // The 512 frames past the cut's length let the check below confirm that the pad ends
        // there.
        const ProcessedAudio out =
            plugin->render(frames + 512, InputEvents().midi(0, 0x90, uint8_t(36 + cut), 127));
        float worst = 0.0f;
        for (uint32_t i = 0; i < frames; ++i) {
            // WAV samples are interleaved, so frame i is at index 2i for the left channel and 2i+1
            // for the right.
            worst = std::max(worst, std::fabs(out.left[i] - wav.samples[2 * size_t(i)]));
            worst = std::max(worst, std::fabs(out.right[i] - wav.samples[2 * size_t(i) + 1]));
        }
        // The pad and the file must agree within 1e-4 on every frame of the cut.
        EXPECT_LT(worst, 1e-4f);
        EXPECT_GT(out.rms(0, frames), 0.001);
        EXPECT_EQ(out.peak(frames), 0.0f) << "the pad sounds past its end";
        quiet();
    }
}

TEST_F(ClapPlayback, OnlyNotesOfExistingCutsSound)
{
    struct Case {
        int16_t note;
        bool sounds;
    };
    // Four cuts map to notes 36 to 39. Note 35 lies just below that range, 40 just past it, and 60
    // well outside.
    for (const Case c : {Case{35, false}, Case{36, true}, Case{39, true}, Case{40, false}, Case{60, false}}) {
        SCOPED_TRACE(c.note);
        const ProcessedAudio out = plugin->render(2048, InputEvents().midi(0, 0x90, uint8_t(c.note), 127));
        EXPECT_EQ(out.peak() > 0.0f, c.sounds);
        quiet();
    }
}

TEST_F(ClapPlayback, NoteOffReleasesThePadOnlyWithGate)
{
    // The note-off comes at frame 256. Silence is checked from frame 556 (300 release frames
    // later) to frame 1580.
    const uint32_t off = 256, from = off + kReleaseFrames, to = from + 1024;
    const ProcessedAudio reference = plugin->render(to, InputEvents().midi(0, 0x90, 36, 100));
    // The pad must still sound at frames 556 to 1580 without a note-off. Otherwise the gated
    // silence check below would pass without the release doing anything.
    ASSERT_GT(reference.rms(from, to), 0.005) << "the first cut is too short for this test";
    quiet();

    // Gate off: the note-off changes nothing.
    const ProcessedAudio ungated =
        plugin->render(to, InputEvents().midi(0, 0x90, 36, 100).midi(off, 0x80, 36, 0));
    // Every 97th frame is compared, enough to show that the ungated note-off left the pad
    // unchanged.
    for (size_t i = 0; i < to; i += 97)
        ASSERT_NEAR(ungated.left[i], reference.left[i], 1e-5) << "frame " << i;
    quiet();

    // Gate on: note-off (or note-on with velocity 0) fades the pad out in 5 ms.
    struct Case {
        const char* what;
        InputEvents events;
    };
    const Case gated[] = {
        {"note-off", InputEvents().midi(0, 0x90, 36, 100).midi(off, 0x80, 36, 0)},
        {"velocity 0", InputEvents().midi(0, 0x90, 36, 100).midi(off, 0x90, 36, 0)},
        {"clap note-off", InputEvents().noteOn(0, 36, 0.8).noteOff(off, 36)},
    };
    for (const Case& c : gated) {
        SCOPED_TRACE(c.what);
        // Gate is set in each case because quiet() resets it to 0.
        setParams(*plugin, {{kHzGate, 1}});
        const ProcessedAudio out = plugin->render(to, c.events);
        EXPECT_GT(out.rms(0, off), 0.005);
        EXPECT_EQ(out.peak(from, to), 0.0f);
        quiet();
    }
}

// Both notes are on channels 1 and 2, but the controller comes on channel 4 (0xB3) with gate off.
// The release therefore does not depend on the channel or on the gate.
TEST_F(ClapPlayback, Controllers120And123ReleaseEveryPadWhateverTheGate)
{
    const uint32_t cc = 256, from = cc + kReleaseFrames, to = from + 1024;
    for (uint8_t controller : {uint8_t(120), uint8_t(123)}) {
        SCOPED_TRACE(int(controller));
        const ProcessedAudio out = plugin->render(
            to, InputEvents().midi(0, 0x90, 36, 100).midi(0, 0x91, 37, 100).midi(cc, 0xB3, controller, 0));
        EXPECT_GT(out.rms(0, cc), 0.005);
        EXPECT_EQ(out.peak(from, to), 0.0f);
        quiet();
    }
}

TEST_F(ClapPlayback, NonLoopingVariantStopsAndTellsTheHost)
{
    setParams(*plugin, {{kHzLoop, 0}, {kHzPlay, 1}});

    ProcessedAudio heard;
    bool stopReported = false;
    uint32_t frames = 0;
    // Blocks of 512 frames are pulled until a 0 for play shows up among the output events. The run
    // is capped at 144000 frames, the length of the song.
    while (!stopReported && frames < 3 * uint32_t(kRate)) {
        const ProcessedAudio block = plugin->process(512);
        heard.left.insert(heard.left.end(), block.left.begin(), block.left.end());
        heard.right.insert(heard.right.end(), block.right.begin(), block.right.end());
        const std::vector<double> play = block.events.valuesOf(kHzPlay);
        stopReported = std::find(play.begin(), play.end(), 0.0) != play.end();
        frames += 512;
    }
    ASSERT_TRUE(stopReported) << "play was never reported back as 0";
    // One second at the song's own tempo plays for about one second.
    EXPECT_GT(frames, uint32_t(0.8 * kRate));
    EXPECT_LT(frames, uint32_t(1.3 * kRate));
    EXPECT_GT(heard.rms(0, frames / 2), 0.005);
    EXPECT_EQ(plugin->paramValue(kHzPlay), 0.0);
    // Position reads 100 once the variant has ended. After play is pressed again it reads below
    // 20.
    EXPECT_EQ(plugin->paramValue(kHzPosition), 100.0);
    EXPECT_EQ(plugin->render(2048).peak(kReleaseFrames), 0.0f);

    // Pressing play again starts over from the beginning.
    setParams(*plugin, {{kHzPlay, 1}});
    const ProcessedAudio again = plugin->render(4096);
    EXPECT_GT(again.rms(), 0.005);
    EXPECT_LT(plugin->paramValue(kHzPosition), 20.0);
}

TEST_F(ClapPlayback, StoppingThroughTheVariantOrTheStopActionTellsTheHost)
{
    struct Case {
        const char* what;
        // Returns what the plug-in reported while taking the change.
        std::function<OutputEvents()> stop;
    };
    // The variation change returns the events reported while taking it. The stop action returns
    // none, so its report can only arrive in the following block.
    const Case cases[] = {
        {"another variant", [] { return setParams(*plugin, {{kHzVariation, 1}}); }},
        {"action stop",
         [] {
             setState(*plugin, "action", "stop");
             return OutputEvents();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setParams(*plugin, {{kHzPlay, 1}});
        // Only frames 2048 onward are measured, well after play was set.
        EXPECT_GT(plugin->render(4096).rms(2048), 0.005);
        OutputEvents reported = c.stop();
        EXPECT_EQ(plugin->paramValue(kHzPlay), 0.0);
        const ProcessedAudio after = plugin->render(2048);
        // The 0 for play may come with the change itself or in the next block, so both sets of
        // events are searched together.
        reported.append(after.events);
        const std::vector<double> play = reported.valuesOf(kHzPlay);
        EXPECT_TRUE(std::find(play.begin(), play.end(), 0.0) != play.end()) << "the stop was not reported";
        EXPECT_EQ(after.peak(kReleaseFrames), 0.0f);
        quiet();
    }
}
