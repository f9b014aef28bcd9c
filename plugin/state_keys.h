// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>

#include "DistrhoPlugin.hpp"

START_NAMESPACE_DISTRHO

constexpr uint32_t kStateCount = 8;

// The state keys in index order; each state's label equals its key.
constexpr const char* kStateKeys[kStateCount] = {
    "source", "generate", "export", "info", "cuts", "action", "wave", "analyze",
};

// DPF hints: the song path is a file path; info and wave are read-only texts
// for the editor that a host may read; the others carry requests.
constexpr uint32_t stateHints(uint32_t index) noexcept
{
    return index == 0 ? kStateIsFilenamePath
         : (index == 3 || index == 6) ? (kStateIsOnlyForUI | kStateIsHostReadable)
         : 0u;
}

END_NAMESPACE_DISTRHO
