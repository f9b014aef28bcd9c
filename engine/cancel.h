// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <atomic>
#include <stdexcept>

namespace ensemble {

// The long engine operations poll the plug-in's cancel flag (null: never
// cancelled) at fixed points and leave with this message when it is set.
inline void throwIfCancelled(const std::atomic<bool>* cancel)
{
    if (cancel != nullptr && cancel->load())
        throw std::runtime_error("Operacion cancelada.");
}

} // namespace ensemble
