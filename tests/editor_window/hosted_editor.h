// SPDX-License-Identifier: GPL-3.0-or-later
// The plug-in with its editor open, through either built module, as a host of
// that format holds it: the CLAP instance with its gui extension, or the VST3
// component, its edit controller, its audio processor and the controller's
// view. The editor's road to the plug-in differs between the two (CLAP
// events and direct calls; VST3 messages and immediate parameter edits), so
// the editor's user roads are tried through both with the same test body.
// Host-side reads go through the saved state, which both modules share.
//
//   auto plugin = hzwin::HostedEditor::create(hzwin::Module::Vst3);
//   plugin->openEditor();
//   plugin->setState("source", "/tmp/canción.wav");
//   plugin->runUntil([&] { return plugin->status() == hzhost::kHzReady; });
//   plugin->click(hzwin::kLoadButton);
#pragma once

#include "dialog_buttons.h"
#include "dpf_state_blob.h"
#include "halvorn_driver.h"
#include "screen_image.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace hzwin {

enum class Module { Clap, Vst3 };

// "Clap" / "Vst3", for parameterised test names.
std::string moduleName(Module module);
std::ostream& operator<<(std::ostream& out, Module module);

class HostedEditor {
public:
    // The plug-in, active at 48 kHz; the editor is not open yet.
    static std::unique_ptr<HostedEditor> create(Module module);
    virtual ~HostedEditor() = default;

    // The host loads a state holding only `key`, as a restored project does.
    virtual void setState(const std::string& key, const std::string& value) = 0;
    // The host sets an input parameter to a plain value, as its automation does.
    virtual void setParam(hzhost::HzParam id, double plain) = 0;
    // The plug-in's state as the host would save it.
    virtual hzhost::DpfStateBlob saved() = 0;

    hzhost::HzInfo info();
    int status() { return info().status; }
    // A saved state's value, or "" when absent.
    std::string state(const std::string& key);
    // A saved input parameter by symbol; NaN when absent.
    double param(const char* symbol);

    // Opens the editor (closing one already open), or closes it.
    virtual void openEditor() = 0;
    virtual void closeEditor() = 0;

    // The host's window the editor is embedded in (the editor's own window
    // fills it).
    virtual unsigned long parentWindow() const = 0;
    // The editor's window size and pixels, and a click at window pixels.
    virtual uint32_t width() const = 0;
    virtual uint32_t height() const = 0;
    virtual hzhost::ScreenImage capture() = 0;
    virtual void clickWindow(int x, int y) = 0;
    // The host tells the editor it has the keyboard focus, where the format
    // has a call for that (VST3's IPlugView::onFocus); CLAP's gui has none,
    // so there nothing happens. Nothing is pumped.
    virtual void focusEditor() = 0;

    // Window pixel of a point of the editor's 1080 x 820 canvas.
    int px(float canvasX) const;
    int py(float canvasY) const;
    // The pixels of `image` (a capture of this editor) in the canvas
    // rectangle from (left, top) to (right, bottom), row by row.
    std::vector<uint32_t> pixelsIn(const hzhost::ScreenImage& image, float left, float top, float right,
                                   float bottom) const;
    // A click on a canvas point, then a moment for the editor to take it.
    void click(Point point);

    // Pumps the editor and processes audio blocks for `ms` milliseconds, or
    // until `done` holds (whether it did).
    void run(int ms);
    bool runUntil(const std::function<bool()>& done, int timeoutMs = 20000);
    // Runs until a dialog titled `title` shows; its window, or 0 when none came.
    unsigned long waitForDialog(const char* title, int timeoutMs = 15000);
    // Runs until that dialog has gone, then lets the editor take its answer.
    bool waitForDialogToClose(const char* title);

protected:
    // One audio block (when active) and a short pump of the editor.
    virtual void step() = 0;
};

} // namespace hzwin
