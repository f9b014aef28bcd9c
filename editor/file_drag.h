// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <atomic>

// Drags one existing file out of the editor to whatever window the user drops
// it on (a host's arrangement, a file manager), offered as a copy only.
//
// `path` is a NUL-terminated UTF-8 path. The call runs its own drag loop on the
// calling thread, over a display connection of its own, and returns when the
// drag ends. Returns true only when a drop target accepted the file as a copy;
// false for a null, empty or invalid UTF-8 path, a folder or a missing file
// (refused before any window-system resource is touched), a cancelled drag
// (Escape, or the left button already up when the drag begins), a drop where
// nothing accepts a copy, or any failure of the window system. The file itself
// is never touched. Drags of several instances in one process do not wait for
// each other, and none touches Xlib's process-wide error handler.
//
// `abandon`, when given, ends the drag as a cancel (false) soon after it
// becomes true, whatever the gesture or the target is doing: for a drag on a
// thread of its own whose owner may have to go away first.
bool startFileDrag(const char* path, const std::atomic<bool>* abandon = nullptr);
