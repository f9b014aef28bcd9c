// SPDX-License-Identifier: GPL-3.0-or-later
// The session bus as a host shares it: one connection for the whole process,
// messages for the host queued on it, and several instances of the plug-in
// with their dialogs open at once. The portal dialogs of the real module talk
// over connections of their own and take nothing from the host or from each
// other. A stand-in portal gives the answers.
#include "desktop_portal.h"
#include "dialog_buttons.h"
#include "editor_driver.h"
#include "halvorn_driver.h"
#include "module_under_test.h"
#include "platform/file_uri.h"
#include "test_song.h"
#include "text_file.h"

#include <dbus/dbus.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <thread>

using namespace hzhost;
using namespace hzwin;

namespace fs = std::filesystem;

namespace {

// Waits, without running any editor, until the stand-in portal has answered
// `calls` calls in all.
bool portalAnswered(const std::string& log, size_t calls)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (lineCount(log) < calls) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// One instance of the plug-in with its editor open, as a host holds it.
struct Instance {
    explicit Instance(const std::string& song)
    {
        writeTestSong(song, 4.0, 48000, 120.0);
        plugin.activate(48000.0, 256);
        editor = std::make_unique<EditorSession>(plugin);
        driver = std::make_unique<EditorDriver>(*editor, plugin);
        driver->run(200);
    }
    ~Instance()
    {
        driver.reset();
        editor.reset();
    }

    TestHost host;
    ClapInstance plugin{clapModuleUnderTest(), host};
    std::unique_ptr<EditorSession> editor;
    std::unique_ptr<EditorDriver> driver;
};

class EditorSharedBus : public ::testing::Test {
protected:
    static void SetUpTestSuite() { bus = std::make_unique<DesktopPortal>(DesktopPortal::kBusOnly); }
    static void TearDownTestSuite() { bus.reset(); }

    void SetUp() override { ASSERT_TRUE(bus->ready()) << bus->error(); }

    void TearDown() override
    {
        if (portal > 0)
            bus->stopService(portal, kPortalBusName);
    }

    void startPortal(const std::vector<std::string>& answers)
    {
        std::vector<std::string> command = {HZ_FAKE_FILE_CHOOSER_PATH, log};
        command.insert(command.end(), answers.begin(), answers.end());
        portal = bus->startService(command, kPortalBusName);
        ASSERT_GT(portal, 0) << "the stand-in portal did not start";
    }

    static std::unique_ptr<DesktopPortal> bus;
    pid_t portal = 0;
    TempDir dir;
    std::string log = dir.file("portal.log");
};

std::unique_ptr<DesktopPortal> EditorSharedBus::bus;

TEST_F(EditorSharedBus, TheHostsMessagesStayQueuedOnItsConnection)
{
    const std::string song = dir.file("canción ñandú 100%.wav");
    startPortal({platform::fileUriFromAbsolutePath(song)});

    // The process's shared connection, as the host uses it, with a message
    // for the host read into its queue and not yet taken.
    DBusConnection* shared = dbus_bus_get(DBUS_BUS_SESSION, nullptr);
    ASSERT_NE(shared, nullptr);
    dbus_connection_set_exit_on_disconnect(shared, false);
    DBusMessage* note = dbus_message_new_signal("/audio/host", "audio.host.Session", "ForTheHost");
    dbus_message_set_destination(note, dbus_bus_get_unique_name(shared));
    ASSERT_TRUE(dbus_connection_send(shared, note, nullptr));
    dbus_message_unref(note);
    // Read back until it is first in the queue (what the bus sent before it
    // is of no interest).
    bool queued = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!queued && std::chrono::steady_clock::now() < deadline) {
        dbus_connection_read_write(shared, 100);
        DBusMessage* first = dbus_connection_borrow_message(shared);
        if (first == nullptr)
            continue;
        queued = dbus_message_is_signal(first, "audio.host.Session", "ForTheHost");
        if (queued) {
            dbus_connection_return_message(shared, first);
        } else {
            dbus_connection_steal_borrowed_message(shared, first);
            dbus_message_unref(first);
        }
    }
    ASSERT_TRUE(queued) << "the host's own message did not arrive";

    // The load dialog is asked and answered, and the editor's idle runs on.
    Instance instance(song);
    instance.driver->click(kLoadButton.x, kLoadButton.y);
    ASSERT_TRUE(portalAnswered(log, 1)) << "the portal was not asked";
    ASSERT_TRUE(instance.driver->runUntil([&] { return instance.driver->status() == kHzReady; }))
        << readInfo(instance.plugin).message;
    instance.driver->run(300);
    const DpfStateBlob saved = savedState(instance.plugin);
    ASSERT_NE(saved.findState("source"), nullptr);
    EXPECT_EQ(*saved.findState("source"), song);

    DBusMessage* left = dbus_connection_pop_message(shared);
    ASSERT_NE(left, nullptr) << "the host's message was taken";
    EXPECT_TRUE(dbus_message_is_signal(left, "audio.host.Session", "ForTheHost"));
    dbus_message_unref(left);
    dbus_connection_unref(shared);
}

TEST_F(EditorSharedBus, TwoInstancesDialogsEachGetTheirOwnAnswer)
{
    // The first instance's save dialog is answered with a path, the second
    // one's is refused by the portal (it cannot show a chooser).
    fs::create_directory(dir.file("Música"));
    const std::string chosen = dir.file("Música/primera ¿sí? 50%.wav");
    startPortal({platform::fileUriFromAbsolutePath(chosen), "error:org.freedesktop.DBus.Error.Failed"});
    // The refused dialog falls back to the desktop's own dialog program: a
    // stand-in kdialog, alone on the PATH, that records its arguments and is
    // cancelled.
    const fs::path bin = fs::path(dir.path()) / "bin";
    fs::create_directories(bin);
    const std::string arguments = dir.file("kdialog-arguments");
    std::ofstream(bin / "kdialog") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + arguments + "'\nexit 1\n";
    chmod((bin / "kdialog").c_str(), 0755);

    Instance first(dir.file("uno.wav"));
    ASSERT_TRUE(first.driver->loadAndGenerate(dir.file("uno.wav")));
    first.driver->click(kExportWavButton.x, kExportWavButton.y);
    ASSERT_TRUE(portalAnswered(log, 1)) << "the portal was not asked by the first editor";

    // The second editor opens over the first one, and its dialog is asked
    // while the first one's answer waits; its editor runs first, finding
    // dialog programs only in `bin`.
    Instance second(dir.file("dos.wav"));
    const char* path = std::getenv("PATH");
    const std::string savedPath = path != nullptr ? path : "/usr/bin:/bin";
    setenv("PATH", bin.c_str(), 1);
    second.driver->click(kExportWavButton.x, kExportWavButton.y);
    const bool asked = portalAnswered(log, 2);
    const bool fellBack = asked && second.driver->runUntil([&] { return fs::exists(arguments); }, 10000);
    setenv("PATH", savedPath.c_str(), 1);
    ASSERT_TRUE(asked) << "the portal was not asked by the second editor";
    EXPECT_TRUE(fellBack) << "the second dialog's refusal did not reach its editor; the portal answered:\n"
                          << readFile(log);
    EXPECT_EQ(readFile(arguments).rfind("--title\nExportar propuesta WAV\n--getsavefilename\n", 0), 0u);

    EXPECT_TRUE(first.driver->runUntil(
        [&] { return fs::is_regular_file(chosen) && first.driver->status() == kHzExported; }, 20000))
        << readInfo(first.plugin).message;
    // The second instance exported nothing.
    second.driver->run(300);
    EXPECT_NE(second.driver->status(), kHzExported);
}

} // namespace
