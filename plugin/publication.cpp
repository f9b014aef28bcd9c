// SPDX-License-Identifier: GPL-3.0-or-later
// Hand-over of result sets from the worker to the audio thread.
//
// One writer (the worker) and one reader (the audio thread). The worker swaps
// `currentSet`; the audio thread announces the set it reads in `heldSet`.
// A replaced set waits in `retiredSets` until a publication finds it no longer
// announced; only the worker frees sets while the object lives.
//
// Every access to the two pointers is sequentially consistent, and that is
// what makes the scheme safe: each side stores its own pointer and then loads
// the other one. If the reader's second load of `currentSet` still returns S,
// its store of S into `heldSet` precedes the worker's exchange that retires S,
// so the worker's later load of `heldSet` sees S (or something the reader
// stored after it was done with S) and keeps the set. If the exchange came
// first, the reader sees a different pointer and retries without touching S.
#include <memory>

#include "plugin/halvorn_plugin.h"

START_NAMESPACE_DISTRHO

void HalvornPlugin::publishSet(ensemble::GeneratedSet* set)
{
    // Ownership passes to us at once, so the set is freed even if making room
    // in the retire list fails below.
    std::unique_ptr<ensemble::GeneratedSet> incoming(set);

    // Room for the set about to be retired, before anything changes hands:
    // an allocation failure then leaves the published set and the list as they were.
    retiredSets.reserve(retiredSets.size() + 1);

    ensemble::GeneratedSet* const old = currentSet.exchange(incoming.release());
    if (old != nullptr)
        retiredSets.push_back(old);

    // Free every retired set the audio thread does not announce. `heldSet` is
    // loaded afresh for each entry: the reader may move on between two entries.
    for (size_t i = 0; i < retiredSets.size();)
    {
        ensemble::GeneratedSet* const entry = retiredSets[i];
        if (entry == heldSet.load())
        {
            ++i;
            continue;
        }
        delete entry;
        retiredSets.erase(retiredSets.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

ensemble::GeneratedSet* HalvornPlugin::acquireSet() noexcept
{
    for (;;)
    {
        ensemble::GeneratedSet* const set = currentSet.load();
        heldSet.exchange(set);
        // Retry only when a publication fell between the two loads.
        if (currentSet.load() == set)
            return set;
    }
}

void HalvornPlugin::releaseSet() noexcept
{
    heldSet.exchange(nullptr);
}

END_NAMESPACE_DISTRHO
