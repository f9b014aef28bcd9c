// SPDX-License-Identifier: GPL-3.0-or-later
// Driving the editor and the plug-in together, the way a host does: the
// editor's timers and X events are pumped while audio blocks are processed,
// so that edits the editor queues reach the plug-in. Positions are given on
// the editor's 1080 x 820 canvas and turned into window pixels here.
#pragma once

#include "clap_instance.h"
#include "editor_session.h"
#include "halvorn_driver.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace hzwin {

class EditorDriver {
public:
    EditorDriver(hzhost::EditorSession& editor, hzhost::ClapInstance& plugin) : editor_(editor), plugin_(plugin) {}

    // Window pixel of a canvas point, for the editor's current size.
    int px(float canvasX) const;
    int py(float canvasY) const;
    // Canvas point of a window pixel (the inverse, as the editor computes it).
    float canvasX(int windowX) const;
    float canvasY(int windowY) const;

    void click(float cx, float cy, int button = 1);
    void drag(float fromX, float fromY, float toX, float toY);
    void scroll(float cx, float cy, int steps);

    // Pumps the editor and processes audio for `ms` milliseconds, and at
    // least two of the editor's idle ticks (see EditorSession::pump).
    void run(int ms);
    // Runs until `done` holds or `timeoutMs` passes; returns whether it held.
    bool runUntil(const std::function<bool()>& done, int timeoutMs = 60000);

    // Loads `song` through state "source" and generates; the plug-in's
    // message when either step does not end as it should.
    ::testing::AssertionResult loadAndGenerate(const std::string& song);
    // Runs until a dialog titled `title` shows; its window, or 0 when none came.
    unsigned long waitForDialog(const char* title, int timeoutMs = 60000);
    // Runs until that dialog has gone, then gives the editor time to take
    // its answer; false when it stayed.
    bool waitForDialogToClose(const char* title);

    double param(hzhost::HzParam id) const { return plugin_.paramValue(id); }
    int status() const;
    // Largest sample of the audio processed during the last run, or during
    // the last click, drag or scroll and the pumping that follows it.
    float lastPeak() const { return lastPeak_; }

private:
    // Pumps after an input and keeps the audio's peak since the input began.
    void settle();

    hzhost::EditorSession& editor_;
    hzhost::ClapInstance& plugin_;
    float lastPeak_ = 0.0f;
};

} // namespace hzwin
