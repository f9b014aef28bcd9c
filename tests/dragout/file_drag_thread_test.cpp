// SPDX-License-Identifier: GPL-3.0-or-later
// The drag-out on a thread of its own, on a private Xvfb server: the thread
// that starts it stays free, so a drop target that only that thread serves
// (as a host's windows are served by its GUI thread) takes the drop; and
// whoever owns the drag can end it at any moment.
#include "drag_fixture.h" // first: it brings gtest before the X11 headers
#include "file_drag_thread.h"
#include "xdnd_test_target.h"
#include "xvfb_server.h"
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

namespace {

const auto* const xvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kStartX = 40, kStartY = 40;

class FileDragThreadTest : public DragFixture {
protected:
    FileDragThreadTest() : DragFixture("Mezcla 100% lista \xC3\xB1.wav") {}

    void SetUp() override
    {
        DragFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The button goes down in another client's window, as in the editor.
        hand.openPressWindow(kStartX, kStartY);
        hand.moveTo(kStartX, kStartY);
        hand.leftButton(true);
    }
    void TearDown() override
    {
        hand.leftButton(false);
        DragFixture::TearDown();
    }

    std::string expectedUriList() const
    {
        return "file://" + folder + "/Mezcla%20100%25%20lista%20%C3%B1.wav\r\n";
    }
};

TEST_F(FileDragThreadTest, ATargetServedOnlyByTheStartingThreadTakesTheDrop)
{
    TargetOptions options;
    options.ownThread = false;
    XdndTestTarget target(options);
    ASSERT_TRUE(target.ready());
    FileDragThread drags;

    const auto began = Clock::now();
    ASSERT_TRUE(drags.start(file));
    const auto startTook = Clock::now() - began;
    EXPECT_LT(inMilliseconds(startTook), 200.0) << "start waited for the drag";
    EXPECT_FALSE(drags.start(file)) << "a second drag started while one runs";
    EXPECT_TRUE(drags.gesturing()) << "the refusal's reason, which the editor shows, was not that one";

    std::thread pilot([&] {
        EXPECT_TRUE(waitUntil([&] { return hand.dragRunning(); }));
        hand.glide(kStartX, kStartY, target.centreX(), target.centreY());
        EXPECT_TRUE(waitUntil([&] { return target.statuses > 0; }));
        hand.leftButton(false);
    });
    // This thread now does what a host's GUI thread does: it serves its own
    // window and, on its idle, looks after the drag.
    const bool ended = waitUntil(
        [&] {
            target.serve();
            drags.reap();
            return !drags.busy();
        },
        10s);
    pilot.join();

    EXPECT_TRUE(ended);
    EXPECT_EQ(target.drops, 1);
    EXPECT_EQ(target.finishes, 1);
    EXPECT_EQ(target.seen().uriList, expectedUriList());
    EXPECT_EQ(target.seen().plainText, file);
    hand.expectNothingLeft();
    std::printf("start returned after %.3f ms; drag ended %.0f ms after the start\n",
                inMilliseconds(startTook),
                inMilliseconds(Clock::now() - began));
}

// Where the drag is when its owner goes.
enum class Stage { Dragging, WaitingForAStatus, WaitingForTheFinish };

struct EndCase {
    const char* name;
    Stage stage;
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

class FileDragThreadEnd : public FileDragThreadTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(FileDragThreadEnd, DestroyingTheOwnerEndsTheDragAtOnce)
{
    const EndCase& c = GetParam();
    TargetOptions options;
    options.finish = c.stage != Stage::WaitingForTheFinish;    // takes the data, never finishes
    options.answerPositions = c.stage != Stage::WaitingForAStatus; // never answers where the drag is
    XdndTestTarget target(options);
    ASSERT_TRUE(target.ready());
    auto drags = std::make_unique<FileDragThread>();
    ASSERT_TRUE(drags->start(file));
    ASSERT_TRUE(waitUntil([&] { return hand.dragRunning(); }));
    hand.glide(kStartX, kStartY, target.centreX(), target.centreY());
    ASSERT_TRUE(waitUntil([&] { return target.positions > 0; }));
    if (c.stage == Stage::WaitingForAStatus) {
        hand.leftButton(false);
        // Nothing tells when the drag has taken the release; it looks every 10 ms.
        std::this_thread::sleep_for(200ms);
    } else if (c.stage == Stage::WaitingForTheFinish) {
        ASSERT_TRUE(waitUntil([&] { return target.statuses > 0; }));
        hand.leftButton(false);
        ASSERT_TRUE(waitUntil([&] { return !target.seen().plainText.empty(); }));
    }

    // Should the drag not end by itself, the hand ends it, so the test fails
    // instead of hanging.
    std::atomic<bool> destroyed {false};
    std::thread rescue([&] {
        if (!waitUntil([&] { return destroyed.load(); }, 3000ms)) {
            hand.tapEscape();
            hand.leftButton(false);
        }
    });
    const auto began = Clock::now();
    drags.reset();
    const auto took = Clock::now() - began;
    destroyed = true;
    rescue.join();

    const bool dropped = c.stage == Stage::WaitingForTheFinish;
    EXPECT_LT(inMilliseconds(took), 1000.0);
    EXPECT_EQ(target.drops, dropped ? 1 : 0);
    // Abandoned before the drop, the target is told the drag left it.
    EXPECT_TRUE(waitUntil([&] { return target.leaves == (dropped ? 0 : 1); }, 1000ms));
    hand.leftButton(false);
    hand.expectNothingLeft();
    std::printf("ending the drag (%s) took %.1f ms\n", c.name, inMilliseconds(took));
}

INSTANTIATE_TEST_SUITE_P(Cases, FileDragThreadEnd,
                         ::testing::Values(EndCase {"WhileDragging", Stage::Dragging},
                                           EndCase {"WhileWaitingForAStatus", Stage::WaitingForAStatus},
                                           EndCase {"WhileWaitingForTheTargetToFinish", Stage::WaitingForTheFinish}),
                         [](const ::testing::TestParamInfo<EndCase>& param) { return std::string(param.param.name); });

} // namespace
