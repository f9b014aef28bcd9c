// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_drag_thread.h"
#include "file_drag.h"
#include <system_error>

FileDragThread::~FileDragThread()
{
    abandon = true;
    if (worker.joinable())
        worker.join();
}

bool FileDragThread::start(const std::string& path, std::uint32_t pressWindow)
{
    reap();
    if (gesturing())
        return false;
    if (worker.joinable()) {
        // Only the wait for a target's finish is left of it; ending that wait
        // takes one turn of its loop.
        abandon = true;
        worker.join();
    }
    abandon = false;
    gestureOver = false;
    ended = false;
    try {
        // The thread gets its own copy of the path: the editor's may change or go.
        worker = std::thread([this, path, pressWindow] {
            platform::DragContext context;
            context.pressWindow = pressWindow;
            context.abandon = &abandon;
            context.gestureOver = &gestureOver;
            startFileDrag(path.c_str(), context);
            ended = true;
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void FileDragThread::reap()
{
    if (worker.joinable() && ended.load())
        worker.join();
}
