// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reach into the plug-in object's protected parts from a test, the way the
// worker and the audio thread see them. Pointers to members formed inside a
// derived class name the base's members, so they apply to any HalvornPlugin.
#include <mutex>

#include "plugin/halvorn_plugin.h"

START_NAMESPACE_DISTRHO

struct PluginAccess : HalvornPlugin {
    PluginAccess() = delete;

    // Publishes as the worker does: on its own thread, holding the mutex.
    static void publish(HalvornPlugin& p, ensemble::GeneratedSet* set)
    {
        const std::lock_guard<std::mutex> lock(p.*(&PluginAccess::mutex));
        (p.*(&PluginAccess::publishSet))(set);
    }
    static ensemble::GeneratedSet* acquire(HalvornPlugin& p) { return (p.*(&PluginAccess::acquireSet))(); }
    static void release(HalvornPlugin& p) { (p.*(&PluginAccess::releaseSet))(); }

    static std::atomic<bool>& dirtyFlag(HalvornPlugin& p) { return p.*(&PluginAccess::dirty); }
    static std::atomic<uint64_t>& updateMask(HalvornPlugin& p) { return p.*(&PluginAccess::hostUpdateMask); }
    static std::atomic<float>& parameter(HalvornPlugin& p, uint32_t index)
    {
        return (p.*(&PluginAccess::parameterValues))[index];
    }
    static ensemble::GeneratedSet* current(HalvornPlugin& p) { return (p.*(&PluginAccess::currentSet)).load(); }
    static ensemble::GeneratedSet* held(HalvornPlugin& p) { return (p.*(&PluginAccess::heldSet)).load(); }
    // The worker's own list; read it only where no publication can run.
    static const std::vector<ensemble::GeneratedSet*>& retired(HalvornPlugin& p)
    {
        return p.*(&PluginAccess::retiredSets);
    }
    static ensemble::GeneratedSet*& lastSeenSet(HalvornPlugin& p) { return p.*(&PluginAccess::lastSet); }
};

END_NAMESPACE_DISTRHO
