// SPDX-License-Identifier: GPL-3.0-or-later
// Construction and destruction of the plug-in object, and DPF's factory.
#include "plugin/halvorn_plugin.h"

START_NAMESPACE_DISTRHO

HalvornPlugin::HalvornPlugin()
    : SampleAccess(kParamCount, kProgramCount, kStateCount)
{
    for (uint32_t i = 0; i < kParamCount; ++i)
        parameterValues[i].store(kParamSpecs[i].defaultValue);

    // Last, so the worker never sees a field before its initial value.
    // Every object gets its worker, also the one DPF makes at module
    // initialisation only to read the identity: it just waits on `wakeup`.
    worker = std::thread(&HalvornPlugin::workerLoop, this);
}

HalvornPlugin::~HalvornPlugin()
{
    // Raising the flag under the lock means the worker, which tests it under
    // the same lock before waiting, either sees it or is already waiting
    // when the notification comes.
    {
        const std::lock_guard<std::mutex> lock(mutex);
        quitRequested = true;
        cancelRequested = true;
        loadCancelRequested = true;
    }
    wakeup.notify_all();

    // A running load, tempo estimate or generation stops at its next cancel
    // poll; an export runs to its end.
    if (worker.joinable())
        worker.join();

    // DPF deactivated us first, so no block holds a set: free them all.
    delete currentSet.exchange(nullptr);
    for (ensemble::GeneratedSet* set : retiredSets)
        delete set;
    retiredSets.clear();
    retiredSets.shrink_to_fit();
}

Plugin* createPlugin()
{
    return new HalvornPlugin();
}

END_NAMESPACE_DISTRHO
