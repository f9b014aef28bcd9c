// SPDX-License-Identifier: GPL-3.0-or-later
// Two instances of the plug-in in one host, their editors side by side, each
// offering a file it exported: their drags are independent of each other, and
// the host can close an editor at any moment of a drag without its GUI thread
// being held. The host's own drop targets are served only on the test's
// thread, as a DAW serves its windows on the thread that also runs the
// editors; the user's hand is a thread of its own.
#include "exporting_editor.h" // first: it brings gtest before the X11 headers
#include "module_under_test.h"
#include "xdnd_test_target.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

using namespace hzwin;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

// A drop target of the host's, under an editor, served by the host's thread.
TargetOptions hostWindow(int x, const std::function<void(TargetOptions&)>& change = {})
{
    TargetOptions options;
    options.ownThread = false;
    options.x = x;
    options.y = 1000;
    if (change)
        change(options);
    return options;
}

class EditorDragInstances : public ::testing::Test {
protected:
    static void SetUpTestSuite() { bus = std::make_unique<DesktopPortal>(DesktopPortal::kBusOnly); }
    static void TearDownTestSuite() { bus.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(bus->ready()) << bus->error();
        ASSERT_TRUE(hand.ready());
        hzhost::writeTestSong(song, 4.0, 48000, 120.0);
        std::filesystem::create_directory(folder);
        first = std::make_unique<ExportingEditor>(hzhost::clapModuleUnderTest(), 0);
        second = std::make_unique<ExportingEditor>(hzhost::clapModuleUnderTest(), 840);
    }

    void TearDown() override
    {
        hand.leftButton(false);
        second.reset();
        first.reset();
        portal.reset();
    }

    // Each editor that `exporting` lists exports through its save dialog, in
    // that order, so its drag-out button offers its file.
    ::testing::AssertionResult exportFrom(const std::vector<ExportingEditor*>& exporting)
    {
        std::vector<std::string> paths;
        for (ExportingEditor* editor : exporting)
            paths.push_back(editor == first.get() ? firstFile : secondFile);
        portal = std::make_unique<DrivenPortal>(*bus, dir.file("portal.log"), paths);
        if (!portal->ready())
            return ::testing::AssertionFailure() << "the stand-in portal did not start";
        for (size_t i = 0; i < exporting.size(); ++i)
            if (::testing::AssertionResult exported = exporting[i]->exportTo(song, paths[i]); !exported)
                return exported;
        return ::testing::AssertionSuccess();
    }

    // The host's thread: both instances, their editors and the host's windows.
    bool serve(const std::function<bool()>& done, int timeoutMs)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            for (ExportingEditor* instance : {first.get(), second.get()})
                if (instance->open())
                    instance->serveOnce();
            for (XdndTestTarget* target : targets)
                target->serve();
            if (done())
                return true;
            if (Clock::now() >= deadline)
                return false;
        }
    }

    // The user presses an editor's drag-out button and pulls away from it,
    // far enough to start its drag.
    void pressAndPull(const ExportingEditor& editor)
    {
        int x = 0, y = 0;
        editor.dragOutButton(x, y);
        hand.pressAndPull(x, y);
        pulledFrom = {x + 20, y + 20};
    }
    void glideOnto(const XdndTestTarget& target)
    {
        hand.glide(pulledFrom.first, pulledFrom.second, target.centreX(), target.centreY());
    }

    // The first instance's drag, dropped on a target that takes the data and
    // never says it is done: that drag then waits for the target to finish.
    void dropOntoATargetThatNeverFinishes(XdndTestTarget& target)
    {
        pressAndPull(*first);
        EXPECT_TRUE(waitUntil([&] { return hand.dragRunning(); }));
        glideOnto(target);
        EXPECT_TRUE(waitUntil([&] { return target.statuses > 0; }));
        hand.leftButton(false);
        EXPECT_TRUE(waitUntil([&] { return !target.seen().plainText.empty(); }));
    }

    std::string uri(const std::string& name) const
    {
        return "file://" + dir.path() + "/Sesi%C3%B3n%20100%25/" + name + "\r\n";
    }

    static std::unique_ptr<DesktopPortal> bus;
    hzhost::TempDir dir;
    std::string song = dir.file("tema.wav");
    std::string folder = dir.file("Sesión 100%");
    std::string firstFile = folder + "/uno #1.wav";
    std::string secondFile = folder + "/dos ñ.wav";
    std::unique_ptr<DrivenPortal> portal;
    std::unique_ptr<ExportingEditor> first, second;
    std::vector<XdndTestTarget*> targets;
    Hand hand;
    std::pair<int, int> pulledFrom;
};

std::unique_ptr<DesktopPortal> EditorDragInstances::bus;

TEST_F(EditorDragInstances, ASecondDragWorksWhileTheFirstWaitsForItsTarget)
{
    ASSERT_TRUE(exportFrom({first.get(), second.get()}));
    XdndTestTarget silent(hostWindow(100, [](TargetOptions& o) { o.finish = false; }));
    XdndTestTarget taking(hostWindow(1300));
    ASSERT_TRUE(silent.ready() && taking.ready());
    targets = {&silent, &taking};

    std::atomic<bool> handDone {false};
    std::atomic<int> dropsBeforeRelease {-1};
    Clock::time_point releasedAt;
    std::thread pilot([&] {
        dropOntoATargetThatNeverFinishes(silent);
        pressAndPull(*second);
        glideOnto(taking);
        EXPECT_TRUE(waitUntil([&] { return taking.statuses > 0; }))
            << "the second drag never reached the host's window";
        dropsBeforeRelease = taking.drops.load();
        releasedAt = Clock::now();
        hand.leftButton(false);
        handDone = true;
    });
    // Well inside the first drag's wait for its target, so a second drag held
    // up by the first cannot pass.
    const bool finished = serve([&] { return handDone && taking.finishes > 0; }, 10000);
    const auto droppedAt = Clock::now();
    pilot.join();

    EXPECT_TRUE(finished);
    EXPECT_EQ(dropsBeforeRelease, 0) << "the second file landed before the user let go";
    EXPECT_EQ(taking.drops, 1);
    EXPECT_EQ(taking.seen().uriList, uri("dos%20%C3%B1.wav"));
    EXPECT_EQ(silent.drops, 1);
    EXPECT_EQ(silent.seen().uriList, uri("uno%20%231.wav"));
    EXPECT_TRUE(serve([&] { return !hand.dragRunning(); }, 3000));
    hand.expectNothingLeft();
    if (finished)
        std::printf("second drag: release to finished drop %.0f ms, while the first waited\n",
                    inMilliseconds(droppedAt - releasedAt));
}

// The moments of a drag at which the host closes the second editor.
enum class Moment { Idle, FollowingThePointer, WaitingForAStatus, WaitingForTheFinish, BehindAnotherDrag };

struct CloseCase {
    const char* name;
    Moment moment;
};

void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

class EditorDragClose : public EditorDragInstances, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(EditorDragClose, ClosingTheEditorReturnsAtOnce)
{
    const Moment moment = GetParam().moment;
    if (moment == Moment::BehindAnotherDrag) {
        ASSERT_TRUE(exportFrom({first.get(), second.get()}));
    } else {
        ASSERT_TRUE(exportFrom({second.get()}));
    }
    XdndTestTarget silent(hostWindow(100, [](TargetOptions& o) { o.finish = false; }));
    XdndTestTarget target(hostWindow(1300, [&](TargetOptions& o) {
        o.finish = moment != Moment::WaitingForTheFinish;
        o.answerPositions = moment != Moment::WaitingForAStatus;
    }));
    ASSERT_TRUE(silent.ready() && target.ready());
    targets = {&silent, &target};

    std::atomic<bool> inPlace {moment == Moment::Idle}, closed {false};
    std::thread pilot([&] {
        if (moment == Moment::Idle)
            return;
        if (moment == Moment::BehindAnotherDrag)
            dropOntoATargetThatNeverFinishes(silent);
        pressAndPull(*second);
        glideOnto(target);
        if (moment == Moment::WaitingForAStatus) {
            EXPECT_TRUE(waitUntil([&] { return target.positions > 0; }));
            hand.leftButton(false);
            // No message tells when the drag has taken the release; it looks
            // every 10 ms.
            std::this_thread::sleep_for(200ms);
        } else if (moment == Moment::WaitingForTheFinish) {
            EXPECT_TRUE(waitUntil([&] { return target.statuses > 0; }));
            hand.leftButton(false);
            EXPECT_TRUE(waitUntil([&] { return !target.seen().plainText.empty(); }));
        } else if (moment == Moment::FollowingThePointer) {
            EXPECT_TRUE(waitUntil([&] { return target.statuses > 0; }));
        } else {
            // Held up behind the first drag, the second may never reach the
            // target; it is closed all the same.
            waitUntil([&] { return target.statuses > 0; }, 2000ms);
        }
        inPlace = true;
        // The button stays down until the editor has closed.
        waitUntil([&] { return closed.load(); }, 30000ms);
        hand.leftButton(false);
    });
    EXPECT_TRUE(serve([&] { return inPlace.load(); }, 20000));

    const double took = second->close();
    closed = true;
    pilot.join();

    // A drag behind another instance's used to hold the close for the 15 s
    // a finish may take. The bound leaves room for a loaded machine's editor
    // teardown (seconds with software GL); how long the drag itself takes to
    // end, in every state, is timed by the drag thread's own tests.
    EXPECT_LT(took, 8000.0);
    EXPECT_TRUE(serve([&] { return !hand.dragRunning(); }, 3000)) << "a drag outlived its editor";
    hand.expectNothingLeft();
    std::printf("closing the editor (%s): %.1f ms\n", GetParam().name, took);
}

INSTANTIATE_TEST_SUITE_P(Moments, EditorDragClose,
                         ::testing::Values(CloseCase {"Idle", Moment::Idle},
                                           CloseCase {"FollowingThePointer", Moment::FollowingThePointer},
                                           CloseCase {"WaitingForAStatus", Moment::WaitingForAStatus},
                                           CloseCase {"WaitingForTheFinish", Moment::WaitingForTheFinish},
                                           CloseCase {"BehindAnotherInstancesDrag", Moment::BehindAnotherDrag}),
                         [](const ::testing::TestParamInfo<CloseCase>& param) { return std::string(param.param.name); });

} // namespace
