// SPDX-License-Identifier: GPL-3.0-or-later
// The report count the editor reads before each info line: it moves with
// every outcome the plug-in reports, also when the message repeats the last
// one, and stays while a request only waits for the worker.
#include <gtest/gtest.h>

#include <string>

#include "plugin_probe.h"
#include "test_songs.h"

using namespace DISTRHO;
using hztest::finishedStatus;
using hztest::makeProbe;
using hztest::Probe;

namespace {

TEST(Reports, EveryOutcomeIsANewReportEvenWithTheSameMessage)
{
    hztest::TempFolder folder;
    std::unique_ptr<Probe> p = makeProbe();
    const std::string song = hztest::writeSong(folder, "canción.wav", 3.0);
    EXPECT_EQ(p->getReportCount(), 0u);

    // Each request twice in a row: the second ends with the first's message.
    const struct {
        const char* key;
        std::string first, second;
        int status;
    } requests[] = {
        {"source", song, song, kStatusReady},
        {"generate", "1", "2", kStatusGenerated},
        {"export", folder.file("uno.wav"), folder.file("dos.wav"), kStatusExported},
        {"export", song, song, kStatusError}, // the song's own file is refused
    };
    for (const auto& r : requests)
    {
        std::string message;
        for (const std::string& value : {r.first, r.second})
        {
            SCOPED_TRACE(std::string(r.key) + " " + value);
            const uint32_t before = p->getReportCount();
            p->setState(r.key, value.c_str());
            ASSERT_EQ(finishedStatus(*p), r.status) << p->statusMessage();
            EXPECT_EQ(p->getReportCount(), before + 1);
            if (!message.empty()) {
                EXPECT_EQ(p->statusMessage(), message);
            }
            message = p->statusMessage();
        }
    }
}

TEST(Reports, QueuedRequestsReportOnlyWithAMessageOfTheirOwn)
{
    hztest::TempFolder folder;
    std::unique_ptr<Probe> p = makeProbe();
    hztest::BlockingSong held{folder}; // released before the plug-in goes away

    // The worker waits inside this load: nothing ends meanwhile.
    p->setState("source", held.path().c_str());
    ASSERT_TRUE(hztest::waitFor([&] { return p->pending() == kJobNone; }));
    EXPECT_EQ(p->getReportCount(), 0u);

    p->setState("generate", "1");
    p->setState("export", folder.file("x.wav").c_str());
    p->setParameterValue(kParamPitch, 2.0f); // status 9 from the audio thread: no lock, no count
    EXPECT_EQ(p->getReportCount(), 0u) << "a request that only waits is no report";

    p->setState("analyze", "2");
    EXPECT_EQ(p->getReportCount(), 1u) << "the tempo request brings its own message";
    p->setState("action", "cancel");
    EXPECT_EQ(p->getReportCount(), 2u) << "a cancel is a report";
    p->setState("action", "stop");
    p->setState("action", "3");
    EXPECT_EQ(p->getReportCount(), 2u);

    // The held load ends dropped, superseded by the requests after it: the
    // next report is the one of the load queued after it.
    held.release();
    p->setState("source", hztest::writeSong(folder, "song.wav", 1.0).c_str());
    ASSERT_EQ(finishedStatus(*p), kStatusReady) << p->statusMessage();
    EXPECT_EQ(p->getReportCount(), 3u);
}

} // namespace
