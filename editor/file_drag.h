// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/x11_drag.h"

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
// `context` ties the drag to its caller (platform::DragContext): the window
// the button went down in, for the drag's cursors; a flag that ends the drag
// as a cancel (false) soon after it is raised, whatever the gesture or the
// target is doing, for a drag on a thread of its own whose owner may have to
// go away first; and a flag the drag raises once the user's gesture is over
// and it holds no grab any more.
bool startFileDrag(const char* path, const platform::DragContext& context = {});
