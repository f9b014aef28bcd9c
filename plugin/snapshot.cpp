// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugin/snapshot.h"

namespace hzplugin {

namespace {

using Snap = ensemble::ParamSnapshot;

// Member i of the snapshot holds parameter i.
constexpr float Snap::* kMembers[DISTRHO::kParamCount] = {
    &Snap::start, &Snap::end, &Snap::source_bpm, &Snap::tempo, &Snap::pitch,
    &Snap::slices, &Snap::mode, &Snap::variation, &Snap::seed, &Snap::fade,
    &Snap::length, &Snap::reverse, &Snap::tone, &Snap::output, &Snap::play,
    &Snap::loop, &Snap::gate, &Snap::bypass, &Snap::position, &Snap::status,
    &Snap::progress, &Snap::duration, &Snap::dirty,
};

} // namespace

// Member pointers in kMembers map index i to its named field, so the loop needs no per-parameter
// code; a new parameter needs a matching entry in that table, in index order.
ensemble::ParamSnapshot takeSnapshot(const std::array<std::atomic<float>, DISTRHO::kParamCount>& values)
{
    Snap snapshot;
    // Each atomic is loaded once and on its own, so the snapshot can mix old and new values if a
    // setter runs during the copy.
    for (uint32_t i = 0; i < DISTRHO::kParamCount; ++i)
        snapshot.*kMembers[i] = values[i].load();
    return snapshot;
}

} // namespace hzplugin
