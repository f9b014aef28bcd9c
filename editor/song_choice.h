// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// Choosing a song in the load dialog sets the selection to 0 to 8 seconds
// for the new song. When that song then fails to load, the user gets back the
// selection they had: a wrong pick (a file that is no audio, an empty or too
// long one) leaves the fragment as it was, for the host and for the song
// that is loaded next in its place without the dialog (a project restore, a
// host's own state).
namespace hzui {

struct SongChoice {
    bool awaiting = false;   // the chosen song's load has not ended yet
    float startBefore = 0.0f, endBefore = 0.0f;  // the selection before the choice
    float startSet = 0.0f, endSet = 0.0f;        // the one set for the chosen song
    uint32_t reports = 0;    // the plug-in's report count when last looked at
};

// The user chose a song while the selection was `startBefore` to
// `endBefore`, which the choice sets to `startSet` to `endSet`, and the
// plug-in's report count was `reports`.
void beginSongChoice(SongChoice& choice, float startBefore, float endBefore, float startSet, float endSet,
                     uint32_t reports);

// Follows the plug-in's reports after a choice: `reports` is its report
// count, `status` the status of the info line read after it and `start` to
// `end` the selection that line shows. True once, when the chosen song ended
// without loading and the selection still is the one set for it or the one
// before it: then the selection before the choice is to be given back. A
// selection the user made since is left alone.
bool selectionToGiveBack(SongChoice& choice, uint32_t reports, int status, float start, float end);

} // namespace hzui
