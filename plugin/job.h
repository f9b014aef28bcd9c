// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio.h"
#include "engine/param_snapshot.h"
#include "plugin/plugin_codes.h"

START_NAMESPACE_DISTRHO

// The job in hand: the worker's own copies, taken under the plug-in's mutex
// when the job starts, so the job runs without the lock.
struct Job {
    JobKind kind = kJobNone;
    std::string sourcePath;
    std::string exportTarget;
    // A second holder of the song: it stays alive even if a new "source"
    // empties the plug-in's own holder meanwhile.
    std::shared_ptr<const ensemble::Audio> song;
    ensemble::ParamSnapshot params;
    int32_t generation = 0;      // requestGeneration when the job started
    int32_t stateGeneration = 0; // stateGeneration when the job started (loads)
};

END_NAMESPACE_DISTRHO
