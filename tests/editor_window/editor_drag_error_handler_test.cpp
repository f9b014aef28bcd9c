// SPDX-License-Identifier: GPL-3.0-or-later
// Xlib's error handler belongs to the host: one per process, shared by the
// host, its toolkit and every plug-in it loads. A drag out of the editor runs
// on a thread of its own while the host's GUI thread keeps setting handlers
// of its own (a toolkit's error traps save, set and restore one). Whatever the
// host does during a drag, the handler installed after the drag, and after
// the module is unloaded, is the one the host left: a handler of the plug-in
// left behind would be code that is gone once the module is unloaded.
#include "exporting_editor.h" // first: it brings gtest before the X11 headers

#include <atomic>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <thread>

using namespace hzwin;

namespace {

std::atomic<int> hostErrors {0};
int hostHandler(Display*, XErrorEvent*)
{
    ++hostErrors;
    return 0;
}
int toolkitHandler(Display*, XErrorEvent*) { return 0; }

XErrorHandler installedHandler()
{
    const XErrorHandler current = XSetErrorHandler(hostHandler);
    XSetErrorHandler(current);
    return current;
}

int threadsOfThisProcess()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir))
            count += entry->d_name[0] != '.' ? 1 : 0;
        closedir(dir);
    }
    return count;
}

bool moduleMapped()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("Halvorn-Zandorelle.clap") != std::string::npos)
            return true;
    return false;
}

// What the host does with the handler while the drag runs.
enum class HostDoes {
    TrapAroundTheDragsEnd, // saves and sets its own at the start, restores after the end
    SetsItsOwn,            // sets another handler for good
};

struct HandlerCase {
    const char* name;
    HostDoes host;
};

void PrintTo(const HandlerCase& c, std::ostream* out) { *out << c.name; }

class EditorDragErrorHandler : public ::testing::TestWithParam<HandlerCase> {
protected:
    static void SetUpTestSuite() { bus = std::make_unique<DesktopPortal>(DesktopPortal::kBusOnly); }
    static void TearDownTestSuite() { bus.reset(); }
    static std::unique_ptr<DesktopPortal> bus;
};

std::unique_ptr<DesktopPortal> EditorDragErrorHandler::bus;

TEST_P(EditorDragErrorHandler, TheHostsHandlerStaysInstalled)
{
    ASSERT_TRUE(bus->ready()) << bus->error();
    Display* display = hzhost::X11Display::shared().display();
    XSetErrorHandler(hostHandler);
    Hand hand;
    ASSERT_TRUE(hand.ready());
    hzhost::TempDir dir;
    const std::string song = dir.file("tema.wav");
    hzhost::writeTestSong(song, 4.0, 48000, 120.0);
    const std::string exported = dir.file("canción 100% #1.wav");
    DrivenPortal portal(*bus, dir.file("portal.log"), {exported});
    ASSERT_TRUE(portal.ready()) << "the stand-in portal did not start";

    const XErrorHandler expected = GetParam().host == HostDoes::SetsItsOwn ? toolkitHandler : hostHandler;
    {
        auto module = std::make_unique<hzhost::ClapModule>(HZ_CLAP_MODULE_PATH);
        auto instance = std::make_unique<ExportingEditor>(*module, 0);
        ASSERT_TRUE(instance->exportTo(song, exported));
        int x = 0, y = 0;
        instance->dragOutButton(x, y);
        const int threadsBefore = threadsOfThisProcess();

        std::atomic<bool> running {false}, hostActed {false}, ended {false};
        std::thread pilot([&] {
            hand.pressAndPull(x, y);
            EXPECT_TRUE(waitUntil([&] { return hand.dragRunning(); }));
            running = true;
            EXPECT_TRUE(waitUntil([&] { return hostActed.load(); }));
            // Let go over the empty screen below the editor: the drag ends
            // without a drop.
            hand.glide(x + 20, y + 20, 960, 1300);
            hand.leftButton(false);
            EXPECT_TRUE(waitUntil([&] { return !hand.dragRunning(); }));
            ended = true;
        });
        auto serve = [&](const std::function<bool()>& done) {
            return instance->driver->runUntil(done, 10000);
        };
        EXPECT_TRUE(serve([&] { return running.load(); }));
        const XErrorHandler saved = XSetErrorHandler(toolkitHandler);
        hostActed = true;
        EXPECT_TRUE(serve([&] { return ended.load(); }));
        // The drag's thread has gone, whatever it still did after the drag
        // left the screen.
        serve([&] { return threadsOfThisProcess() <= threadsBefore; });
        if (GetParam().host == HostDoes::TrapAroundTheDragsEnd)
            XSetErrorHandler(saved);
        pilot.join();

        EXPECT_EQ(installedHandler(), expected) << "after the drag";
        instance.reset();
        module.reset();
    }
    EXPECT_EQ(installedHandler(), expected) << "after unloading the module";
    std::printf("module still mapped after unloading: %s\n", moduleMapped() ? "yes" : "no");

    // The host's next error reaches the host's handler.
    if (installedHandler() == hostHandler) {
        const int before = hostErrors.load();
        XMapWindow(display, 0x3FFFFFFF); // no such window
        XSync(display, False);
        EXPECT_EQ(hostErrors.load(), before + 1);
    }
    XSetErrorHandler(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Host, EditorDragErrorHandler,
                         ::testing::Values(HandlerCase {"TrapsAroundTheDragsEnd", HostDoes::TrapAroundTheDragsEnd},
                                           HandlerCase {"SetsItsOwnDuringTheDrag", HostDoes::SetsItsOwn}),
                         [](const ::testing::TestParamInfo<HandlerCase>& param) { return std::string(param.param.name); });

} // namespace
