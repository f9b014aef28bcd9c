// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <array>
#include <atomic>

#include "engine/param_snapshot.h"
#include "plugin/param_table.h"

namespace hzplugin {

// Copies the 23 parameter values into a snapshot, in index order, reading
// each value once.
ensemble::ParamSnapshot takeSnapshot(const std::array<std::atomic<float>, DISTRHO::kParamCount>& values);

} // namespace hzplugin
