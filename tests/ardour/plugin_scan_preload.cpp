// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded into Ardour's headless Lua session (ardour7-lua), which never
// scans plug-ins by itself: without a scan no plug-in can be found by name.
// This library stands in for ARDOUR::init, lets the real one run and then
// asks Ardour's plug-in manager for a full scan, before the script starts.
// Debian's Ardour ships no headers, so the two calls are resolved by their
// mangled names.
#include <dlfcn.h>

#include <cstdio>

namespace {

using InitFunction = bool (*)(bool, const char*, bool);
using InstanceFunction = void* (*)();
using RefreshFunction = void (*)(void*, bool);

template <typename Function>
Function lookUp(void* handle, const char* name)
{
    Function function = reinterpret_cast<Function>(dlsym(handle, name));
    if (function == nullptr)
        std::fprintf(stderr, "plugin-scan preload: %s not found\n", name);
    return function;
}

} // namespace

namespace ARDOUR {

// bool ARDOUR::init(bool try_optimization, const char* localedir, bool with_gui)
__attribute__((visibility("default"))) bool init(bool tryOptimization, const char* localeDir, bool withGui)
{
    static const auto realInit = lookUp<InitFunction>(RTLD_NEXT, "_ZN6ARDOUR4initEbPKcb");
    if (realInit == nullptr || !realInit(tryOptimization, localeDir, withGui))
        return false;

    // ARDOUR::PluginManager& ARDOUR::PluginManager::instance(), then refresh(bool cache_only)
    const auto instance = lookUp<InstanceFunction>(RTLD_DEFAULT, "_ZN6ARDOUR13PluginManager8instanceEv");
    const auto refresh = lookUp<RefreshFunction>(RTLD_DEFAULT, "_ZN6ARDOUR13PluginManager7refreshEb");
    if (instance == nullptr || refresh == nullptr)
        return false;
    refresh(instance(), false);
    return true;
}

} // namespace ARDOUR
