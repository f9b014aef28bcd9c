// SPDX-License-Identifier: GPL-3.0-or-later
// What our patches add to DPF's file browser (plugin/dpf-patches/
// file-browser-*.patch), for the editor to call. The definitions live in the
// patched build-tree copy of DPF's FileBrowserDialogImpl.cpp.
#pragma once

#include "Base.hpp"

START_NAMESPACE_DGL

// Whether the portal dialog that ended last on this thread (its answer is
// being handed on now) could not be shown at all, which a cancel in a shown
// dialog never is.
bool fileBrowserLastDialogFailed();

END_NAMESPACE_DGL
