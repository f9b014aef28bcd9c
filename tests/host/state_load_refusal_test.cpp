// SPDX-License-Identifier: GPL-3.0-or-later
// State loads of streams that are no state of this plug-in, as a format
// conformance checker makes them, through both modules: the load answers
// false and changes nothing (the parameters and the loaded song stay as they
// were). A state in the form the plug-in saves still loads.
#include "clap_instance.h"
#include "dpf_state_blob.h"
#include "halvorn_driver.h"
#include "module_under_test.h"
#include "test_song.h"
#include "vst3_component.h"
#include "vst3_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace hzhost;

namespace {

// Bytes drawn from a fixed seed; `withoutTerminator` replaces every 0xFE
// byte, so that the loader reads the whole stream instead of stopping at the
// first one.
std::string randomBytes(size_t size, bool withoutTerminator)
{
    std::mt19937 draw(19);
    std::string bytes(size, '\0');
    for (char& b : bytes) {
        b = static_cast<char>(draw() & 0xff);
        if (withoutTerminator && b == '\xfe')
            b = '\x01';
    }
    return bytes;
}

// A stream laid out as a DPF state but naming only states and parameters
// the plug-in does not have.
std::string strangersOnly()
{
    DpfStateBlob blob;
    blob.state("volumen", "3").parameter("gain", "0.5").parameter("Inicio", "4");
    return blob.serialize();
}

struct RefusedCase {
    const char* name;
    std::string bytes;
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class ClapStateLoadRefusal : public ::testing::TestWithParam<RefusedCase> {
protected:
    void SetUp() override
    {
        song = dir.file("tema.wav");
        writeTestSong(song, 3.0);
    }

    TempDir dir;
    std::string song;
    TestHost host;
};

std::vector<double> inputValues(ClapInstance& plugin)
{
    std::vector<double> values;
    for (clap_id id = kHzStart; id <= kHzBypass; ++id)
        values.push_back(plugin.paramValue(id));
    return values;
}

} // namespace

TEST_P(ClapStateLoadRefusal, LoadAnswersFalseAndChangesNothing)
{
    ClapInstance plugin(clapModuleUnderTest(), host);
    setState(plugin, "source", song);
    ASSERT_EQ(waitWhileBusy(plugin), kHzReady) << readInfo(plugin).raw;
    setParams(plugin, {{kHzStart, 0.5}, {kHzEnd, 2.25}, {kHzTempo, 97.5}, {kHzPitch, -3.5}, {kHzSlices, 2},
                       {kHzGate, 1}, {kHzOutput, -7.25}});
    const std::vector<double> before = inputValues(plugin);
    const DpfStateBlob savedBefore = savedState(plugin);

    EXPECT_FALSE(plugin.loadState(GetParam().bytes));

    EXPECT_EQ(inputValues(plugin), before);
    const DpfStateBlob savedAfter = savedState(plugin);
    EXPECT_EQ(*savedAfter.findState("source"), song);
    EXPECT_EQ(*savedAfter.findState("wave"), *savedBefore.findState("wave"));
    // No load was queued: the song is still the one loaded.
    const HzInfo info = readInfo(plugin);
    EXPECT_EQ(info.status, kHzReady) << info.raw;
    EXPECT_NEAR(info.duration, 3.0, 1e-4);
}

const auto kRefusedCases = ::testing::Values(
    RefusedCase{"empty", ""},
    RefusedCase{"randomMiB", randomBytes(1 << 20, false)},
    RefusedCase{"randomMiBWithoutTerminator", randomBytes(1 << 20, true)},
    RefusedCase{"strangersOnly", strangersOnly()});

std::string refusedName(const ::testing::TestParamInfo<RefusedCase>& p) { return p.param.name; }

INSTANTIATE_TEST_SUITE_P(Streams, ClapStateLoadRefusal, kRefusedCases, refusedName);

class Vst3StateLoadRefusal : public ClapStateLoadRefusal {};

TEST_P(Vst3StateLoadRefusal, LoadAnswersFalseAndChangesNothing)
{
    Vst3Module module(HZ_VST3_BUNDLE_PATH);
    Vst3Component component(module);
    DpfStateBlob setup;
    setup.state("source", song).parameter("start", "0.5").parameter("end", "2.25").parameter("tempo", "97.5");
    ASSERT_TRUE(component.loadState(setup.serialize()));
    // No processing runs here: the load is seen in the saved info line.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (readInfo(component).status != kHzReady && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(readInfo(component).status, kHzReady) << readInfo(component).raw;
    const std::string before = component.saveState();

    EXPECT_FALSE(component.loadState(GetParam().bytes));

    // The same song, parameters and texts, byte for byte.
    EXPECT_TRUE(component.saveState() == before) << readInfo(component).raw;
}

INSTANTIATE_TEST_SUITE_P(Streams, Vst3StateLoadRefusal, kRefusedCases, refusedName);

TEST(ClapStateLoad, StateInTheFormThePluginSavesLoads)
{
    // A project saved by today's plug-in, byte for byte (the wave and info
    // texts shortened): program, the eight states, the eighteen inputs.
    const std::string fields[] = {
        "__dpf_program__", "1",
        "__dpf_state_begin__",
        "action", "", "analyze", "", "cuts", "", "export", "", "generate", "",
        "info", "1 0 0 0 1 0 8 100 0 0 ", "source", "", "wave", "0 ",
        "__dpf_state_end__",
        "__dpf_parameters_begin__",
        "start", "2.25", "end", "7.75", "source_bpm", "120.199996948", "tempo", "97.5", "pitch", "-3.5",
        "slices", "2", "mode", "1", "variation", "2", "seed", "77", "fade", "12.5", "length", "62.5",
        "reverse", "1", "tone", "-37.5", "output", "-7.25", "play", "0", "loop", "0", "gate", "1",
        "bypass", "1",
        "__dpf_parameters_end__"};
    std::string blob;
    for (const std::string& field : fields)
        blob += field + '\0';
    blob += "\xfe";
    blob += '\0';

    TestHost host;
    ClapInstance plugin(clapModuleUnderTest(), host);
    ASSERT_TRUE(plugin.loadState(blob));
    const float expected[] = {2.25f, 7.75f, 120.2f, 97.5f, -3.5f, 2, 1, 2, 77, 12.5f, 62.5f, 1, -37.5f, -7.25f,
                              0, 0, 1, 1};
    for (clap_id id = kHzStart; id <= kHzBypass; ++id)
        EXPECT_EQ(plugin.paramValue(id), static_cast<double>(expected[id])) << "input " << id;
    EXPECT_EQ(savedState(plugin).program, 1);
}
