// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor_driver.h"

#include "desktop_portal.h"

#include <cmath>

namespace hzwin {

namespace {

// Positions are given on this fixed canvas and scaled by the editor's current window size: with a
// window 540 pixels wide, canvas x 100 maps to pixel 100 * 540 / 1080 = 50.
constexpr float kCanvasWidth = 1080.0f;
constexpr float kCanvasHeight = 820.0f;

} // namespace

int EditorDriver::px(float canvasX) const
{
    // std::lround rounds half away from zero, so at width 540 canvas x 101 gives 50.5, which
    // becomes pixel 51.
    return static_cast<int>(std::lround(canvasX * static_cast<float>(editor_.width()) / kCanvasWidth));
}

int EditorDriver::py(float canvasY) const
{
    return static_cast<int>(std::lround(canvasY * static_cast<float>(editor_.height()) / kCanvasHeight));
}

float EditorDriver::canvasX(int windowX) const
{
    // Unrounded, so going from pixel to canvas and back may not land on the exact starting point.
    return static_cast<float>(windowX) * kCanvasWidth / static_cast<float>(editor_.width());
}

float EditorDriver::canvasY(int windowY) const
{
    return static_cast<float>(windowY) * kCanvasHeight / static_cast<float>(editor_.height());
}

void EditorDriver::click(float cx, float cy, int button)
{
    // The peak is cleared first so that lastPeak() reflects only this input and the pumping after
    // it.
    editor_.clearAudioPeak();
    editor_.click(px(cx), py(cy), button);
    settle();
}

void EditorDriver::drag(float fromX, float fromY, float toX, float toY)
{
    editor_.clearAudioPeak();
    editor_.drag(px(fromX), py(fromY), px(toX), py(toY));
    settle();
}

void EditorDriver::scroll(float cx, float cy, int steps)
{
    editor_.clearAudioPeak();
    editor_.scroll(px(cx), py(cy), steps);
    settle();
}

void EditorDriver::settle()
{
    // The audio of the input's own pumping counts: on a slow display most of
    // what a press starts is processed while the editor draws its answer.
    editor_.pump(60);
    lastPeak_ = editor_.audioPeak();
}

void EditorDriver::run(int ms)
{
    editor_.clearAudioPeak();
    editor_.pump(ms);
    lastPeak_ = editor_.audioPeak();
}

bool EditorDriver::runUntil(const std::function<bool()>& done, int timeoutMs)
{
    editor_.clearAudioPeak();
    // The peak is recorded even when the wait times out.
    const bool held = editor_.pumpUntil(done, timeoutMs);
    lastPeak_ = editor_.audioPeak();
    return held;
}

int EditorDriver::status() const
{
    // The status parameter is rounded to the nearest integer before it is compared with the kHz
    // status constants.
    return static_cast<int>(std::lround(plugin_.paramValue(hzhost::kHzStatus)));
}

::testing::AssertionResult EditorDriver::loadAndGenerate(const std::string& song)
{
    hzhost::setState(plugin_, "source", song);
    // Uses the default 60000 ms timeout, which is the same limit generation gets below.
    if (!runUntil([&] { return status() == hzhost::kHzReady; }))
        return ::testing::AssertionFailure() << "the song did not load: " << hzhost::readInfo(plugin_).message;
    hzhost::setState(plugin_, "generate", "1");
    if (!runUntil([&] { return status() == hzhost::kHzGenerated; }, 60000))
        return ::testing::AssertionFailure() << "no set was generated: " << hzhost::readInfo(plugin_).message;
    run(300);
    return ::testing::AssertionSuccess();
}

unsigned long EditorDriver::waitForDialog(const char* title, int timeoutMs)
{
    // Stays 0 if no look finds the window before the timeout, and 0 is what the caller tests for.
    unsigned long window = 0;
    // One look per round, so the editor keeps ticking while the dialog comes.
    runUntil([&] { return (window = waitForWindow(title, 0)) != 0; }, timeoutMs);
    return window;
}

bool EditorDriver::waitForDialogToClose(const char* title)
{
    // The 300 ms of pumping runs whether or not the dialog closed in time.
    const bool closed = runUntil([&] { return !windowExists(title); }, 30000);
    run(300);
    return closed;
}

} // namespace hzwin
