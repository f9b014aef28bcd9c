// SPDX-License-Identifier: GPL-3.0-or-later
// Saving and restoring through the VST3 component's state, with host streams
// that move only a few bytes per call: the saved bytes must not depend on how
// the host's stream cuts them, and a restore through such a stream must bring
// back the song path and the parameters.
#include "dpf_state_blob.h"
#include "halvorn_driver.h"
#include "test_song.h"
#include "vst3_component.h"
#include "vst3_module.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using namespace hzhost;

namespace {

// No processing runs here, so the status is read from the saved info line.
// A restore may pass through "cancelled" (the parameters after the song
// cancel the work in hand) before its load lands.
int waitForLoad(Vst3Component& component)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = readInfo(component).status;
    while (status != kHzReady && status != kHzError && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        status = readInfo(component).status;
    }
    return status;
}

struct StreamCase {
    const char* name;
    std::vector<int32_t> steps;  // most bytes per stream call, in turn; the last repeats
};

void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.name; }

class Vst3State : public ::testing::TestWithParam<StreamCase> {
protected:
    void SetUp() override
    {
        song = dir.file("cancion de prueba.wav");
        writeTestSong(song, 3.0);
    }

    TempDir dir;
    std::string song;
    Vst3Module module{HZ_VST3_BUNDLE_PATH};
};

} // namespace

TEST_P(Vst3State, StateSurvivesHostStreamsThatMoveAFewBytesPerCall)
{
    const std::vector<int32_t>& steps = GetParam().steps;

    Vst3Component a(module);
    DpfStateBlob setup;
    setup.state("source", song).parameter("tempo", "91").parameter("pitch", "3");
    ASSERT_TRUE(a.loadState(setup.serialize()));
    ASSERT_EQ(waitForLoad(a), kHzReady) << readInfo(a).raw;

    const std::string whole = a.saveState();
    ASSERT_GT(whole.size(), 1000u) << "the wave text should make the state span many stream calls";
    const std::string pieces = a.saveState(steps);
    EXPECT_TRUE(pieces == whole) << "saving in pieces gives " << pieces.size() << " bytes instead of "
                                 << whole.size() << ", starting " << pieces.substr(0, 120);

    Vst3Component b(module);
    ASSERT_TRUE(b.loadState(whole, steps)) << "the component refused the state read in pieces";
    const DpfStateBlob restored = DpfStateBlob::parse(b.saveState());
    ASSERT_NE(restored.findState("source"), nullptr);
    EXPECT_EQ(*restored.findState("source"), song);
    ASSERT_NE(restored.findParameter("tempo"), nullptr);
    EXPECT_EQ(*restored.findParameter("tempo"), "91");
    EXPECT_EQ(*restored.findParameter("pitch"), "3");

    ASSERT_EQ(waitForLoad(b), kHzReady) << readInfo(b).raw;
    EXPECT_TRUE(b.saveState() == whole) << "the restored component saves a different state";
}

INSTANTIATE_TEST_SUITE_P(Streams, Vst3State, ::testing::Values(
    StreamCase{"sevenBytes", {7}},
    StreamCase{"hundredBytes", {100}},
    // A whole first read leaves its bytes behind the short reads that follow:
    // the byte after each of them is the 0 that ends "__dpf_program__", so a
    // name or value cut by a read must not be taken as ended there.
    StreamCase{"longThenShort", {511, 15}}),
    [](const ::testing::TestParamInfo<StreamCase>& p) { return std::string(p.param.name); });
