// SPDX-License-Identifier: GPL-3.0-or-later
// One plug-in instance in a host, its editor open in a frame at a given place
// on the screen, that has exported a WAV file through its own save dialog, so
// its drag-out button offers that file. Several of them live side by side in
// one test, as several instances do in one DAW; each has a host of its own
// (its timers, its frame), and the test's thread serves them all, as a host's
// GUI thread does.
//
// The save dialog is the desktop portal's, played by the stand-in file
// chooser (DrivenPortal): the export is only the way to an offered file here,
// and a real dialog's typing would make the drag tests hang on how fast a
// busy machine draws GTK.
#pragma once

#include "xtest_hand.h" // first: it brings gtest before the X11 headers
#include "desktop_portal.h"
#include "dialog_buttons.h"
#include "editor_driver.h"
#include "halvorn_driver.h"
#include "platform/file_uri.h"
#include "test_song.h"
#include "x11_display.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace hzwin {

// A session bus with the stand-in file chooser as its portal, answering the
// save dialogs, in order, with `paths`.
class DrivenPortal {
public:
    DrivenPortal(DesktopPortal& bus, const std::string& log, const std::vector<std::string>& paths) : bus_(bus)
    {
        std::vector<std::string> command = {HZ_FAKE_FILE_CHOOSER_PATH, log};
        for (const std::string& path : paths)
            command.push_back(platform::fileUriFromAbsolutePath(path));
        service_ = bus_.startService(command, kPortalBusName);
    }
    ~DrivenPortal()
    {
        if (service_ > 0)
            bus_.stopService(service_, kPortalBusName);
    }
    DrivenPortal(const DrivenPortal&) = delete;
    DrivenPortal& operator=(const DrivenPortal&) = delete;
    bool ready() const { return service_ > 0; }

private:
    DesktopPortal& bus_;
    pid_t service_ = 0;
};

class ExportingEditor {
public:
    // Opens the editor of a new instance of `module` with its frame's left
    // edge at `left` on the screen.
    ExportingEditor(const hzhost::ClapModule& module, int left) : plugin(module, host)
    {
        plugin.activate(48000.0, 256);
        editor = std::make_unique<hzhost::EditorSession>(plugin);
        driver = std::make_unique<EditorDriver>(*editor, plugin);
        Display* display = hzhost::X11Display::shared().display();
        XMoveWindow(display, editor->parentWindow(), left, 0);
        XSync(display, False);
        driver->run(100);
    }

    // Loads and generates `song`, then exports through the editor's save
    // dialog, which the portal answers with `path`, and waits until the
    // editor offers the file.
    ::testing::AssertionResult exportTo(const std::string& song, const std::string& path)
    {
        if (::testing::AssertionResult loaded = driver->loadAndGenerate(song); !loaded)
            return loaded;
        driver->click(kExportWavButton.x, kExportWavButton.y);
        if (!driver->runUntil([&] { return driver->status() == hzhost::kHzExported; }, 30000))
            return ::testing::AssertionFailure() << "no export: " << hzhost::readInfo(plugin).message;
        if (!std::filesystem::is_regular_file(path))
            return ::testing::AssertionFailure() << "the exported file is missing";
        driver->run(300); // the editor takes up the confirmed file
        return ::testing::AssertionSuccess();
    }

    // The drag-out button's place on the screen.
    void dragOutButton(int& x, int& y) const
    {
        Display* display = hzhost::X11Display::shared().display();
        Window child = None;
        XTranslateCoordinates(display, editor->parentWindow(), DefaultRootWindow(display),
                              driver->px(kDragOutButton.x), driver->py(kDragOutButton.y), &x, &y, &child);
    }

    // One short turn of the host's thread for this instance: an audio block,
    // the editor's timers, idle and X events.
    void serveOnce() { driver->runUntil([] { return true; }, 0); }

    // The host closes the editor; how long the host's thread was held.
    double close()
    {
        const auto began = std::chrono::steady_clock::now();
        driver.reset();
        editor.reset();
        return inMilliseconds(std::chrono::steady_clock::now() - began);
    }
    bool open() const { return editor != nullptr; }

    hzhost::TestHost host;
    hzhost::ClapInstance plugin;
    std::unique_ptr<hzhost::EditorSession> editor;
    std::unique_ptr<EditorDriver> driver;
};

} // namespace hzwin
