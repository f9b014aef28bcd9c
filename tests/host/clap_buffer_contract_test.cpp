// SPDX-License-Identifier: GPL-3.0-or-later
// CLAP process calls whose output buffers break what the plug-in declared
// (one stereo output bus): each fails with an error before anything is
// written, without touching memory it was not given, and the next proper
// block plays on. A proper block sets each output bus's constant_mask.
#include "child_checks.h"
#include "clap_instance.h"
#include "halvorn_driver.h"
#include "module_under_test.h"
#include "test_song.h"

#include "clap/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace hzhost;

namespace {

constexpr uint32_t kFrames = 256;
constexpr float kUntouched = 7.0f;

enum class Fault { TwoStereoBuses, NullData32, NullChannels, NullRightChannel };

// Runs in the child: exits 0 when the call failed without writing to any
// buffer it was handed and the next proper block went through, else says
// what went wrong on stderr and exits 1. A write through a null pointer ends
// the child with a signal instead.
[[noreturn]] void processWith(Fault fault)
{
    ChildChecks child;

    TestHost host;
    ClapInstance plugin(clapModuleUnderTest(), host);
    plugin.activate(48000.0, kFrames);

    // Four channels a float past 16-byte alignment: no pointer to them ends in a zero byte, so one stored over
    // a flag next to the wrapper's own two-pointer array would always set it.
    std::vector<float> storage(4 * (kFrames + 1), kUntouched);
    float* channels[4];
    for (size_t c = 0; c < 4; ++c)
        channels[c] = storage.data() + 1 + c * (kFrames + 1);
    float* nullChannels[2] = {nullptr, nullptr};
    float* leftOnly[2] = {channels[0], nullptr};

    clap_audio_buffer_t buses[2]{};
    buses[0].channel_count = buses[1].channel_count = 2;
    buses[0].data32 = channels;
    buses[1].data32 = channels + 2;
    uint32_t busCount = 1;
    switch (fault) {
    case Fault::TwoStereoBuses: busCount = 2; break;
    case Fault::NullData32: buses[0].data32 = nullptr; break;
    case Fault::NullChannels: buses[0].data32 = nullChannels; break;
    case Fault::NullRightChannel: buses[0].data32 = leftOnly; break;
    }

    InputEvents in;
    in.midi(0, 0x90, 36, 100);
    OutputEvents out;
    const clap_process_t proc = processCall(kFrames, buses, busCount, in, out);
    if (plugin.plugin()->process(plugin.plugin(), &proc) != CLAP_PROCESS_ERROR)
        child.fail("the call did not fail");
    if (!std::all_of(storage.begin(), storage.end(), [](float s) { return s == kUntouched; }))
        child.fail("the failed call wrote to the host's buffers");

    try {
        if (plugin.process(kFrames).frames() != kFrames)
            child.fail("the next block is short");
    } catch (const std::exception& e) {
        child.fail(e.what());
    }
    child.exit();
}

} // namespace

TEST(ClapBufferContract, OutputBuffersOtherThanDeclaredFailWithoutAWrite)
{
    const std::pair<Fault, const char*> cases[] = {
        {Fault::TwoStereoBuses, "two stereo output buses"},
        {Fault::NullData32, "a stereo bus with data32 null"},
        {Fault::NullChannels, "a stereo bus of two null channel pointers"},
        {Fault::NullRightChannel, "a stereo bus whose right channel pointer is null"},
    };
    expectEachCaseEndsCleanInAChild(cases, processWith);
}

TEST(ClapBufferContract, ABlockWithSignalClearsAConstantMaskTheHostPreset)
{
    TempDir dir;
    writeTestSong(dir.file("song.wav"), 3.0);
    TestHost host;
    ClapInstance plugin(clapModuleUnderTest(), host);
    plugin.activate(48000.0, kFrames);
    generateFourCuts(plugin, dir.file("song.wav"));

    std::vector<float> left(kFrames), right(kFrames);
    float* channels[2] = {left.data(), right.data()};
    clap_audio_buffer_t output{};
    output.data32 = channels;
    output.channel_count = 2;
    // As a host may leave it from an earlier block: both channels constant.
    output.constant_mask = 0x3;

    InputEvents in;
    in.midi(0, 0x90, 36, 100);
    OutputEvents out;
    const clap_process_t proc = processCall(kFrames, &output, 1, in, out);
    ASSERT_NE(plugin.plugin()->process(plugin.plugin(), &proc), CLAP_PROCESS_ERROR);

    float peak = 0.0f;
    for (size_t i = 0; i < kFrames; ++i)
        peak = std::max({peak, std::abs(left[i]), std::abs(right[i])});
    ASSERT_GT(peak, 0.01f) << "the block should carry the note's signal";
    EXPECT_EQ(output.constant_mask, 0u);
}
