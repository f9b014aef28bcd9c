// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <atomic>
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
// of the path; it touches neither the editor nor the host. All members are
// called on the owner's thread.
class FileDragThread {
public:
    FileDragThread() = default;
    // Ends a running drag as a cancel (within about 10 ms) and joins its thread.
    ~FileDragThread();
    FileDragThread(const FileDragThread&) = delete;
    FileDragThread& operator=(const FileDragThread&) = delete;

    // Starts dragging the file at `path` (UTF-8). False, starting nothing, while
    // an earlier drag still runs, or when no thread can be started. Whether the
    // drag itself succeeds is not reported: a refused, cancelled or unaccepted
    // drag changes nothing, and the user can simply try again.
    bool start(const std::string& path);

    // Joins a drag that has ended; the owner calls this regularly (its idle).
    void reap();

    // A drag was started and has not been joined yet.
    bool busy() const { return worker.joinable(); }

private:
    std::thread worker;
    std::atomic<bool> abandon {false};
    std::atomic<bool> ended {false};
};
