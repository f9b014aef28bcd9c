// SPDX-License-Identifier: GPL-3.0-or-later
// States, commands and the info line.
#include <gtest/gtest.h>

#include <string>

#include "comma_locale.h"
#include "plugin_probe.h"
#include "test_songs.h"

using namespace DISTRHO;
using hztest::makeProbe;
using hztest::Probe;

namespace {

// The host update mask has one bit per parameter index; tests compare the whole mask to this bit
// to prove that only the play change was reported.
constexpr uint64_t kPlayBit = uint64_t{1} << kParamPlay;

TEST(States, DescribedToDpf)
{
    // The keys and the hints are matched by state index, so the two arrays and the loop bound of 8
    // must stay in step with the plug-in's state order.
    const char* keys[] = {"source", "generate", "export", "info", "cuts", "action", "wave", "analyze"};
    const uint32_t hints[] = {7, 0, 0, 0x21, 0, 0, 0x21, 0};
    auto p = makeProbe();
    for (uint32_t i = 0; i < 8; ++i)
    {
        State state;
        p->initState(i, state);
        EXPECT_STREQ(state.key.buffer(), keys[i]);
        EXPECT_STREQ(state.label.buffer(), keys[i]);
        EXPECT_EQ(state.hints, hints[i]) << keys[i];
        EXPECT_TRUE(state.defaultValue.isEmpty());
    }
}

// Each request key ignores empty and null values, "info" and "wave" are read-only, and an unknown
// key is dropped, so none of these calls may change anything the checks below read.
TEST(States, EmptyValuesAndReadOnlyKeysChangeNothing)
{
    auto p = makeProbe();
    p->setParameterValue(kParamPlay, 1.0f);
    // The mask is cleared after play is switched on, so any bit left at the end would come from
    // the setState calls.
    p->hostUpdateMask = 0;
    const char* keys[] = {"source", "generate", "export", "cuts", "action", "analyze"};
    for (const char* key : keys)
    {
        p->setState(key, "");
        p->setState(key, nullptr);
    }
    p->setState("info", "3 100 0 0 0 0 8 100 0 0 x");
    p->setState("wave", "1 1 1 ");
    p->setState("nonsense", "1");
    EXPECT_EQ(p->requestGeneration.load(), 0);
    EXPECT_FALSE(p->cancelRequested.load());
    EXPECT_EQ(p->statusCode(), kStatusIdle);
    EXPECT_EQ(p->param(kParamPlay), 1.0f);
    EXPECT_EQ(p->hostUpdateMask.load(), 0u);
    // The info line still shows its defaults, so the text written to "info" was ignored.
    EXPECT_EQ(p->getInfo(), "0 0 0 0 1 0 8 100 0 0 ");
    EXPECT_EQ(p->getWave(), "");
}

TEST(States, AnyNonEmptyTextQueuesARequest)
{
    for (const char* value : {"x", "7"})
    {
        auto p = makeProbe();
        // Play on and dirty cleared beforehand, so the checks show that the request itself set
        // dirty and stopped play.
        p->setParameterValue(kParamPlay, 1.0f);
        p->dirty = false;
        p->setState("generate", value);
        EXPECT_EQ(p->requestGeneration.load(), 1);
        EXPECT_TRUE(p->dirty.load());
        EXPECT_EQ(p->param(kParamPlay), 0.0f);
        EXPECT_EQ(p->hostUpdateMask.load(), kPlayBit);
        // nothing loaded: the worker refuses the generation
        EXPECT_EQ(hztest::finishedStatus(*p), kStatusError);
        EXPECT_EQ(p->statusMessage(), "Carga una cancion WAV o MP3 primero.");
    }
}

TEST(States, PadAndStopCommands)
{
    // Each case pairs an action text with the auditionRequest value it should leave.
    struct Case {
        const char* value;
        int32_t audition;
    } cases[] = {
        {"7", 7}, {" 3", 3}, {"+3", 3}, {"3x", 3}, {"0", 0}, {"15", 15}, {"stop", kAuditionStopAll},
        {"16", kAuditionNone}, {"-1", kAuditionNone}, {"abc", kAuditionNone}, {"99999999999", kAuditionNone},
        {"4294967303", kAuditionNone}, {"Stop", kAuditionNone},
    };
    // Leading blanks and '+' are accepted and trailing text after the digits is ignored. Pads run
    // only from 0 to 15, and "stop" must match exactly. Example: 4294967303 is 2^32 + 7, which
    // would become pad 7 if it were cut to 32 bits, so it must be refused.
    for (const Case& c : cases)
    {
        auto p = makeProbe();
        p->setState("action", c.value);
        EXPECT_EQ(p->auditionRequest.load(), c.audition) << '"' << c.value << '"';
        EXPECT_EQ(p->requestGeneration.load(), 0);
        EXPECT_EQ(p->statusCode(), kStatusIdle);
    }

    // A fresh probe is used because stopping must also switch play off and report it, which the
    // loop above does not check.
    auto p = makeProbe();
    p->setParameterValue(kParamPlay, 1.0f);
    p->setState("action", "stop");
    EXPECT_EQ(p->param(kParamPlay), 0.0f);
    EXPECT_EQ(p->hostUpdateMask.load(), kPlayBit);
}

TEST(States, CancelWithoutWorkLeavesWorkerAsleep)
{
    auto p = makeProbe();
    p->dirty = false;
    p->setParameterValue(kParamPlay, 1.0f);
    // Cancel with no job queued still marks the status cancelled and counts as a request, but it
    // queues no job.
    p->setState("action", "cancel");
    EXPECT_EQ(p->statusCode(), kStatusCancelled);
    EXPECT_TRUE(p->cancelRequested.load());
    EXPECT_EQ(p->requestGeneration.load(), 1);
    EXPECT_TRUE(p->dirty.load());
    EXPECT_EQ(p->param(kParamPlay), 1.0f); // muted through dirty, not stopped
    EXPECT_EQ(p->pending(), kJobNone);
}

// With the worker held inside a load, later requests stay pending.
class PendingRequests : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The worker takes this load and then blocks while opening the held file. The wait below
        // makes sure the load has left the pending slot, so every later request stays pending
        // behind it.
        p->setState("source", held.path().c_str());
        ASSERT_TRUE(hztest::waitFor([&] { return p->pending() == kJobNone; })); // the load is taken
    }

    // The declaration order matters: members are destroyed in reverse, so held is released first,
    // then the probe goes, and the folder is removed last.
    hztest::TempFolder folder;
    std::unique_ptr<Probe> p = makeProbe();
    hztest::BlockingSong held{folder}; // released before the plug-in goes away
};

TEST_F(PendingRequests, NewerRequestReplacesPendingOne)
{
    p->setState("generate", "1");
    EXPECT_EQ(p->pending(), kJobGenerate);
    // Progress is set to a non-zero value to show that queuing the newer request resets it to 0.
    p->progress = 40.0f;
    p->setState("analyze", "2");
    EXPECT_EQ(p->pending(), kJobAnalyze);
    EXPECT_EQ(p->statusCode(), kStatusBusy);
    EXPECT_EQ(p->param(kParamProgress), 0.0f);
    EXPECT_EQ(p->statusMessage(), "Analizando BPM del fragmento seleccionado...");

    held.release();
    // the load is dropped; the tempo job runs and finds no song
    EXPECT_EQ(hztest::finishedStatus(*p), kStatusError);
    EXPECT_EQ(p->statusMessage(), "Carga una cancion WAV o MP3 primero.");
    // Field 8 of the info line is 0 in the default line and reads 1 once the analyze job has
    // finished.
    EXPECT_EQ(hztest::infoFields(p->getInfo())[8], "1");
}

TEST_F(PendingRequests, CancelRemovesPendingJob)
{
    p->setState("generate", "1");
    p->setState("action", "cancel");
    EXPECT_EQ(p->pending(), kJobNone);
    EXPECT_EQ(p->statusCode(), kStatusCancelled);

    held.release();
    // Neither the dropped load nor the removed generation may report.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(p->statusCode(), kStatusCancelled);
    EXPECT_EQ(p->statusMessage(), "");
}

TEST(States, NewSourceReleasesSongButKeepsWaveUntilLoaded)
{
    hztest::TempFolder folder;
    const std::string song = hztest::writeSong(folder, "song.wav", 1.0);
    auto p = makeProbe();
    p->setState("source", song.c_str());
    ASSERT_EQ(hztest::finishedStatus(*p), kStatusReady);
    const std::string wave = p->getWave();
    ASSERT_FALSE(wave.empty());
    EXPECT_EQ(p->getState("source"), String(song.c_str()));
    // Dirty is cleared so the check below shows that the new source sets it.
    p->dirty = false;

    hztest::BlockingSong held(folder);
    p->setState("source", held.path().c_str());
    EXPECT_FALSE(p->hasSong());
    EXPECT_TRUE(p->dirty.load());
    EXPECT_EQ(p->statusCode(), kStatusBusy);
    EXPECT_EQ(p->getWave(), wave);
    EXPECT_EQ(p->getState("source"), String(held.path().c_str()));
    // The wave state returns the same text as getWave, which is still the old song's wave while
    // the new load is held.
    EXPECT_EQ(p->getState("wave"), String(wave.c_str()));
    held.release();
    // the held file is no song: the song stays empty, and nothing shows the
    // released one any more (no wave text, no duration); the path stays
    EXPECT_EQ(hztest::finishedStatus(*p), kStatusError);
    EXPECT_FALSE(p->hasSong());
    EXPECT_EQ(p->getWave(), "");
    EXPECT_EQ(p->getParameterValue(kParamDuration), 0.0f);
    EXPECT_EQ(p->getState("source"), String(held.path().c_str()));
}

TEST(States, RequestStatesReadBackEmpty)
{
    auto p = makeProbe();
    p->setState("export", "/nowhere/x.wav");
    p->setState("cuts", "/nowhere/dir");
    for (const char* key : {"generate", "export", "cuts", "action", "analyze", "unknown"})
        EXPECT_TRUE(p->getState(key).isEmpty()) << key;
    // A source that was never set reads back empty.
    EXPECT_TRUE(p->getState("source").isEmpty());
    // the two reads are compared once the refused export has been reported,
    // so the worker cannot change the line between them
    hztest::finishedStatus(*p);
    EXPECT_EQ(std::string(p->getState("info").buffer()), p->getInfo());
}

TEST(InfoLine, FieldsAndNumberFormat)
{
    auto p = makeProbe();
    EXPECT_EQ(p->getInfo(), "0 0 0 0 1 0 8 100 0 0 ");

    // The status and dirty values are set again after the setters run, so the line is read with
    // exactly these values.
    p->status = kStatusGenerated;
    p->progress = 100.0f;
    p->parameterValues[kParamDuration] = 1234567.0f;
    p->parameterValues[kParamPosition] = 0.00001f;
    p->dirty = false;
    p->setParameterValue(kParamStart, 12.5f);
    p->setParameterValue(kParamEnd, 98.7654321f);
    p->setParameterValue(kParamSourceBpm, 98.5f);
    p->status = kStatusGenerated;
    p->dirty = false;
    // Numbers print with six significant digits in %g style, so 1234567 becomes 1.23457e+06 and
    // 98.7654321 becomes 98.7654. Field 4 is 1 in the default line and 0 here, after dirty was
    // cleared.
    const std::string expected = "3 100 1.23457e+06 1e-05 0 12.5 98.7654 98.5 0 0 ";

    // Under a comma decimal locale the line must still use '.', as in 12.5.
    EXPECT_EQ(hztest::withCommaLocale([&] { return p->getInfo(); }), expected);
    // isPlaying follows the play parameter: 0 until play is set to 1.
    EXPECT_EQ(p->isPlaying(), 0);
    p->setParameterValue(kParamPlay, 1.0f);
    EXPECT_EQ(p->isPlaying(), 1);
}

} // namespace
