// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

// Runs the editor's file drag (startFileDrag) on a thread of its own, one drag
// at a time. The editor's thread is the host's GUI thread: while the drag runs
// there, the host cannot answer the drag's messages to its own windows, so a
// drop onto the host itself (its arrangement, its playlist) never arrives.
// Here the editor's call returns at once and the host's event loop keeps
// running for the whole drag.
//
// The drag thread works only on its own display connection and on its own copy
// of the path; it touches neither the editor nor the host, apart from the
// cursor of the window the drag began in while the gesture lasts. All members
// are called on the owner's thread.
class FileDragThread {
public:
    FileDragThread() = default;
    // Ends a running drag as a cancel (within about 10 ms) and joins its thread.
    ~FileDragThread();
    FileDragThread(const FileDragThread&) = delete;
    FileDragThread& operator=(const FileDragThread&) = delete;

    // Starts dragging the file at `path` (UTF-8); `pressWindow` is the window
    // the button went down in (0: none of the caller's), which shows the
    // drag's cursors. An earlier drag whose gesture is over (it only waits for
    // its target to finish) is ended first, within about 10 ms: the user has
    // moved on to the new one. False, starting nothing, while the earlier
    // drag still follows the user's gesture (gesturing() then tells), or when
    // no thread can be started. Whether the drag itself succeeds is not
    // reported: a refused, cancelled or unaccepted drag changes nothing, and
    // the user can simply try again.
    bool start(const std::string& path, std::uint32_t pressWindow = 0);

    // Joins a drag that has ended; the owner calls this regularly (its idle).
    void reap();

    // A drag was started and has not been joined yet.
    bool busy() const { return worker.joinable(); }
    // A drag still follows the user's gesture: it holds the keyboard, and a
    // new drag would take the gesture from it.
    bool gesturing() const { return busy() && !gestureOver.load() && !ended.load(); }

private:
    std::thread worker;
    std::atomic<bool> abandon {false};
    std::atomic<bool> gestureOver {false};
    std::atomic<bool> ended {false};
};
