// SPDX-License-Identifier: GPL-3.0-or-later
#include "song_choice.h"

namespace hzui {

namespace {

// Statuses that end a load: a song loaded (1), later work on it done (3), or
// a failure (6). Busy (2), cancelled (9) and an export that was already
// running (5) say nothing about the chosen song yet.
constexpr int kStatusReady = 1;
constexpr int kStatusGenerated = 3;
constexpr int kStatusError = 6;

} // namespace

void beginSongChoice(SongChoice& choice, float startBefore, float endBefore, float startSet, float endSet,
                     uint32_t reports)
{
    choice.awaiting = true;
    choice.startBefore = startBefore;
    choice.endBefore = endBefore;
    choice.startSet = startSet;
    choice.endSet = endSet;
    choice.reports = reports;
}

bool selectionToGiveBack(SongChoice& choice, uint32_t reports, int status, float start, float end)
{
    // Only a report made after the choice can tell how its load ended.
    if (!choice.awaiting || reports == choice.reports)
        return false;
    choice.reports = reports;
    if (status == kStatusReady || status == kStatusGenerated) {
        choice.awaiting = false;
        return false;
    }
    if (status != kStatusError)
        return false;
    choice.awaiting = false;
    return (start == choice.startSet && end == choice.endSet) ||
           (start == choice.startBefore && end == choice.endBefore);
}

} // namespace hzui
