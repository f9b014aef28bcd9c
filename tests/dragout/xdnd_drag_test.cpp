// SPDX-License-Identifier: GPL-3.0-or-later
// Real drags over X drag and drop on a private Xvfb server: startFileDrag runs
// its loop on the test's main thread, as in the editor, while a pilot thread
// moves the pointer and presses keys through XTest, and a drop target of the
// test's own answers on its own connection.
#include "drag_fixture.h" // first: it brings gtest before the X11 headers
#include "file_drag.h"
#include "platform/x11_drag.h"
#include "xdnd_test_target.h"
#include "xvfb_server.h"
#include <atomic>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <functional>
#include <memory>
#include <thread>

namespace {

const auto* const xvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

using namespace std::chrono_literals;

int openDescriptors()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir) != nullptr)
            ++count;
        closedir(dir);
    }
    return count;
}

enum class Gesture { ReleaseOverTarget, EscapeOverTarget, ReleaseAfterTargetVanished };

constexpr int kStartX = 40, kStartY = 40;

class XdndDrag : public DragFixture {
protected:
    XdndDrag() : DragFixture("Canci\xC3\xB3n de prueba #1.wav") {}

    // Presses the left button away from any window, runs `drag` on this thread
    // while the pilot glides onto the target and ends the gesture, then lets go.
    bool perform(XdndTestTarget& target, Gesture gesture, const std::function<bool()>& drag,
                 bool pressInWindow = false)
    {
        if (pressInWindow)
            hand.openPressWindow(kStartX, kStartY);
        hand.moveTo(kStartX, kStartY);
        hand.leftButton(true);
        std::thread pilot([&] {
            EXPECT_TRUE(waitUntil([&] { return hand.dragRunning(); }));
            hand.glide(kStartX, kStartY, target.centreX(), target.centreY());
            switch (gesture) {
            case Gesture::ReleaseOverTarget:
                // A window that takes no drops gets no messages; give the loop time to look.
                waitUntil([&] { return target.statuses > 0; }, 300ms);
                hand.leftButton(false);
                break;
            case Gesture::EscapeOverTarget:
                EXPECT_TRUE(waitUntil([&] { return target.statuses > 0; }));
                hand.tapEscape();
                break;
            case Gesture::ReleaseAfterTargetVanished:
                EXPECT_TRUE(waitUntil([&] { return target.vanished.load(); }));
                hand.leftButton(false);
                break;
            }
            // A drag that ignores the gesture must fail the test, not hang it.
            if (!waitUntil([&] { return !hand.dragRunning(); }, 3000ms)) {
                ADD_FAILURE() << "the drag did not end with the gesture";
                hand.tapEscape();
                hand.leftButton(false);
            }
        });
        const bool result = drag();
        pilot.join();
        hand.leftButton(false);
        return result;
    }

    std::string expectedUriList() const
    {
        return "file://" + folder + "/Canci%C3%B3n%20de%20prueba%20%231.wav\r\n";
    }
};

struct DragCase {
    const char* name;
    TargetOptions target;
    Gesture gesture;
    bool result;
    int drops;  // XdndDrop messages the target got
    int leaves; // XdndLeave messages the target got
    bool pressInWindow = false; // the button went down in another client's window
};

void PrintTo(const DragCase& c, std::ostream* out) { *out << c.name; }

class XdndDragCases : public XdndDrag, public ::testing::WithParamInterface<DragCase> {};

TEST_P(XdndDragCases, EndsAsTheTargetAndTheGestureDecide)
{
    const DragCase& c = GetParam();
    XdndTestTarget target(c.target);
    ASSERT_TRUE(target.ready());
    const int descriptors = openDescriptors();

    const bool result =
        perform(target, c.gesture, [&] { return startFileDrag(file.c_str()); }, c.pressInWindow);

    EXPECT_EQ(result, c.result);
    EXPECT_TRUE(waitUntil([&] { return target.drops == c.drops && target.leaves == c.leaves; }, 1000ms))
        << "drops " << target.drops << ", leaves " << target.leaves;
    EXPECT_EQ(openDescriptors(), descriptors) << "the drag's display connection was not closed";
    hand.expectNothingLeft();

    const XdndTestTarget::Seen seen = target.seen();
    if (c.target.aware && !c.target.vanishOnPosition) {
        EXPECT_EQ(seen.version, 5);
        EXPECT_EQ(seen.types, (std::vector<std::string> {"text/uri-list", "text/plain"}));
        EXPECT_EQ(seen.messagesAbout, target.visibleWindow());
    } else if (!c.target.aware) {
        EXPECT_EQ(target.enters + target.positions + target.leaves, 0);
    }
    if (c.drops > 0) {
        EXPECT_EQ(seen.uriList, expectedUriList());
        EXPECT_EQ(seen.plainText, file);
    }
    FILE* f = fopen(file.c_str(), "rb"); // the file stays where the export put it
    EXPECT_NE(f, nullptr);
    if (f != nullptr)
        fclose(f);
}

TargetOptions options(const std::function<void(TargetOptions&)>& change)
{
    TargetOptions o;
    change(o);
    return o;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XdndDragCases,
    ::testing::Values(
        DragCase {"TargetTakesTheCopy", {}, Gesture::ReleaseOverTarget, true, 1, 0},
        DragCase {"StartedInAnotherClientsWindow", {}, Gesture::ReleaseOverTarget, true, 1, 0, true},
        DragCase {"TargetBehindAProxy", options([](TargetOptions& o) { o.viaProxy = true; }),
                  Gesture::ReleaseOverTarget, true, 1, 0},
        DragCase {"EscapeCancels", {}, Gesture::EscapeOverTarget, false, 0, 1},
        DragCase {"TargetRefusesTheCopy", options([](TargetOptions& o) { o.acceptCopy = false; }),
                  Gesture::ReleaseOverTarget, false, 0, 1},
        DragCase {"TargetFinishesWithoutTheCopy", options([](TargetOptions& o) { o.finishAccepted = false; }),
                  Gesture::ReleaseOverTarget, false, 1, 0},
        DragCase {"ReleaseOverAWindowThatTakesNoDrops", options([](TargetOptions& o) { o.aware = false; }),
                  Gesture::ReleaseOverTarget, false, 0, 0},
        DragCase {"TargetWindowVanishesDuringTheDrag", options([](TargetOptions& o) { o.vanishOnPosition = true; }),
                  Gesture::ReleaseAfterTargetVanished, false, 0, 0}),
    [](const ::testing::TestParamInfo<DragCase>& param) { return std::string(param.param.name); });

// The drag loop's own decider, so the finish timeout can be short.
class ReleaseDrops final : public platform::DragDecider {
public:
    platform::DragStep decide(bool escape, bool leftDown) override
    {
        if (escape)
            return platform::DragStep::Cancel;
        return leftDown ? platform::DragStep::Continue : platform::DragStep::Drop;
    }
    bool useStandardCursors(bool) override { return true; }
};

TEST_F(XdndDrag, ATargetThatNeverFinishesTimesOut)
{
    XdndTestTarget target(options([](TargetOptions& o) { o.finish = false; }));
    ASSERT_TRUE(target.ready());
    platform::DragOffer offer {expectedUriList(), file};
    ReleaseDrops decider;
    platform::DragTimeouts timeouts;
    timeouts.finishMs = 400;

    const auto began = std::chrono::steady_clock::now();
    const bool result = perform(target, Gesture::ReleaseOverTarget,
                                [&] { return platform::runFileDrag(offer, decider, timeouts); });

    EXPECT_FALSE(result);
    EXPECT_EQ(target.drops, 1);
    EXPECT_EQ(target.seen().uriList, expectedUriList()); // the data was served while waiting
    EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);
    hand.expectNothingLeft();
}

TEST_F(XdndDrag, ATargetAskingForTheTargetsFirstGetsThemAndTheFile)
{
    XdndTestTarget target(options([](TargetOptions& o) { o.askFirst = {"TARGETS", "TIMESTAMP"}; }));
    ASSERT_TRUE(target.ready());

    const bool result = perform(target, Gesture::ReleaseOverTarget, [&] { return startFileDrag(file.c_str()); });

    EXPECT_TRUE(result);
    XdndTestTarget::Seen seen = target.seen();
    EXPECT_EQ(seen.answers["TARGETS"], "text/uri-list text/plain TARGETS TIMESTAMP ");
    // The time the selection was taken: before the drop, never "now" (0).
    const std::string& taken = seen.answers["TIMESTAMP"];
    ASSERT_FALSE(taken.empty());
    ASSERT_NE(taken, "(refused)");
    EXPECT_GT(std::stoul(taken), 0ul);
    EXPECT_LE(std::stoul(taken), seen.dropTime);
    EXPECT_EQ(seen.uriList, expectedUriList());
    EXPECT_EQ(seen.plainText, file);
    hand.expectNothingLeft();
}

// A desktop program that takes drops on the desktop through the root window's
// proxy gets them only where the pointer is over the bare root, never through
// a window that takes no drops (a terminal, the editor's own).
struct RootCase {
    const char* name;
    bool plainWindowOverTheRoot;
};

void PrintTo(const RootCase& c, std::ostream* out) { *out << c.name; }

class XdndDragOverTheRoot : public XdndDrag, public ::testing::WithParamInterface<RootCase> {};

TEST_P(XdndDragOverTheRoot, OnlyTheBareRootDropsOnTheDesktop)
{
    const bool plainWindow = GetParam().plainWindowOverTheRoot;
    XdndTestTarget desktop(options([](TargetOptions& o) { o.rootProxy = true; }));
    ASSERT_TRUE(desktop.ready());
    // Where the pointer lets go (desktop.centreX/Y), a window that takes no drops.
    std::unique_ptr<XdndTestTarget> window;
    if (plainWindow) {
        window = std::make_unique<XdndTestTarget>(options([](TargetOptions& o) { o.aware = false; }));
        ASSERT_TRUE(window->ready());
    }

    // The whole gesture stays on one spot of the window (or of the bare root).
    const int x = desktop.centreX(), y = desktop.centreY();
    hand.moveTo(x, y);
    hand.leftButton(true);
    std::thread pilot([&] {
        EXPECT_TRUE(waitUntil([&] { return hand.dragRunning(); }));
        hand.glide(x, y, x + 20, y + 20);
        waitUntil([&] { return desktop.statuses > 0; }, 300ms);
        hand.leftButton(false);
    });
    const bool result = startFileDrag(file.c_str());
    pilot.join();

    EXPECT_EQ(result, !plainWindow);
    EXPECT_EQ(desktop.drops, plainWindow ? 0 : 1);
    if (plainWindow)
        EXPECT_EQ(desktop.enters, 0) << "the root's proxy was told of a drag over another window";
    else
        EXPECT_EQ(desktop.seen().uriList, expectedUriList());
    hand.expectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Cases, XdndDragOverTheRoot,
                         ::testing::Values(RootCase {"APlainWindowKeepsTheDropFromTheRoot", true},
                                           RootCase {"TheBareRootTakesTheDrop", false}),
                         [](const ::testing::TestParamInfo<RootCase>& param) { return std::string(param.param.name); });

// After the drop the drag only waits for the target's finish: the keyboard
// and the pointer are the desktop's again at once, while the data stays
// offered; a target whose window goes away ends the wait.
enum class AfterTheDrop { TargetNeverFinishes, TargetWindowDestroyedAtTheDrop };

struct AfterTheDropCase {
    const char* name;
    AfterTheDrop target;
};

void PrintTo(const AfterTheDropCase& c, std::ostream* out) { *out << c.name; }

class XdndDragAfterTheDrop : public XdndDrag, public ::testing::WithParamInterface<AfterTheDropCase> {};

TEST_P(XdndDragAfterTheDrop, TheKeyboardAndPointerAreFreeAtOnce)
{
    const bool vanishes = GetParam().target == AfterTheDrop::TargetWindowDestroyedAtTheDrop;
    XdndTestTarget target(options([&](TargetOptions& o) {
        o.finish = false;
        o.vanishOnDrop = vanishes;
    }));
    ASSERT_TRUE(target.ready());
    std::atomic<bool> abandon {false}, ended {false};
    platform::DragContext context;
    context.abandon = &abandon;
    hand.moveTo(kStartX, kStartY);
    hand.leftButton(true);
    // The drag as the editor runs it, with its own 15 s limit for the finish.
    std::thread drag([&] {
        startFileDrag(file.c_str(), context);
        ended = true;
    });

    EXPECT_TRUE(waitUntil([&] { return hand.dragRunning(); }));
    hand.glide(kStartX, kStartY, target.centreX(), target.centreY());
    EXPECT_TRUE(waitUntil([&] { return target.statuses > 0; }));
    hand.leftButton(false);
    const auto freeAt = hand.inputFreeAt(3000ms);
    const bool dropped = waitUntil([&] { return target.drops > 0; });
    const auto droppedAt = target.seen().droppedAt;
    const bool waitEnded = waitUntil([&] { return ended.load(); }, vanishes ? 3000ms : 300ms);
    const auto endedAt = std::chrono::steady_clock::now();
    const bool stillOffered = hand.dragRunning();
    abandon = true;
    drag.join();

    ASSERT_TRUE(dropped);
    ASSERT_TRUE(freeAt.has_value()) << "the keyboard or the pointer stayed grabbed after the drop";
    const double freeAfterDrop = inMilliseconds(*freeAt - droppedAt);
    EXPECT_LE(freeAfterDrop, 100.0);
    if (vanishes) {
        EXPECT_TRUE(waitEnded) << "the drag went on waiting for a target whose window is gone";
    } else {
        EXPECT_FALSE(waitEnded) << "the drag gave up its target's finish at once";
        EXPECT_TRUE(stillOffered) << "the data was no longer offered while the target may fetch it";
        EXPECT_EQ(target.seen().uriList, expectedUriList());
    }
    hand.expectNothingLeft();
    std::printf("%s: keyboard and pointer free %.1f ms after the drop", GetParam().name,
                freeAfterDrop);
    if (vanishes && waitEnded)
        std::printf("; the drag ended %.0f ms after the drop", inMilliseconds(endedAt - droppedAt));
    std::printf("\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XdndDragAfterTheDrop,
    ::testing::Values(AfterTheDropCase {"TargetNeverFinishes", AfterTheDrop::TargetNeverFinishes},
                      AfterTheDropCase {"TargetWindowDestroyedAtTheDrop", AfterTheDrop::TargetWindowDestroyedAtTheDrop}),
    [](const ::testing::TestParamInfo<AfterTheDropCase>& param) { return std::string(param.param.name); });

// A drag that only begins once its gesture is over (its thread was slow to
// start, or another drag held it up) has no place the user dropped on: the
// pointer is wherever it is by then. It ends as a cancel, even over a target
// that would take the copy.
TEST_F(XdndDrag, AButtonAlreadyUpWhenTheDragBeginsCancels)
{
    XdndTestTarget target({});
    ASSERT_TRUE(target.ready());
    hand.moveTo(target.centreX(), target.centreY());
    hand.leftButton(false);

    const bool result = startFileDrag(file.c_str());

    EXPECT_FALSE(result);
    // Give a wrongly sent drop time to arrive before saying none came.
    waitUntil([&] { return target.drops > 0; }, 300ms);
    EXPECT_EQ(target.drops, 0);
    EXPECT_EQ(target.enters, 0);
    hand.expectNothingLeft();
}

} // namespace
