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

bool FileDragThread::start(const std::string& path)
{
    reap();
    if (worker.joinable())
        return false;
    abandon = false;
    ended = false;
    try {
        // The thread gets its own copy of the path: the editor's may change or go.
        worker = std::thread([this, path] {
            startFileDrag(path.c_str(), &abandon);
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
