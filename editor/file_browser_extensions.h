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

// The dialogs that openFileBrowser() may open for the calls made on this
// thread, until set again: DPF's own choice (the portal's, else the built-in
// one), the portal's only, or the built-in one only.
constexpr int kFileBrowserEitherDialog = 0;
constexpr int kFileBrowserPortalOnly = 1;
constexpr int kFileBrowserBuiltInOnly = 2;
void fileBrowserAllowDialogs(int dialogs);

END_NAMESPACE_DGL
