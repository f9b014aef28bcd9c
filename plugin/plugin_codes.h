// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>

#include "DistrhoPlugin.hpp"

START_NAMESPACE_DISTRHO

// The kinds of work the worker runs; at most one is pending at a time.
enum JobKind : int32_t {
    kJobNone = 0,
    kJobLoad = 1,
    kJobGenerate = 2,
    kJobAnalyze = 3,
    kJobExport = 4,
    kJobCuts = 5,
};

// Values of the status field (also output parameter 19 and the first field of
// the info line). No other value is ever set.
constexpr int32_t kStatusIdle = 0;
constexpr int32_t kStatusReady = 1;
constexpr int32_t kStatusBusy = 2;
constexpr int32_t kStatusGenerated = 3;
constexpr int32_t kStatusExported = 5;
constexpr int32_t kStatusError = 6;
constexpr int32_t kStatusCancelled = 9;

// Values of the audition request besides a pad index 0 to 15.
constexpr int32_t kAuditionNone = -1;
constexpr int32_t kAuditionStopAll = -2;

END_NAMESPACE_DISTRHO
