// SPDX-License-Identifier: GPL-3.0-or-later
// The built CLAP module, loaded once per test program and unloaded at exit.
// HZ_CLAP_MODULE_PATH / HZ_VST3_BUNDLE_PATH come from the test's build rules.
#pragma once

#include "clap_module.h"

namespace hzhost {

inline ClapModule& clapModuleUnderTest()
{
    static ClapModule module(HZ_CLAP_MODULE_PATH);
    return module;
}

constexpr const char kHzClapId[] = "audio.halvorn.zandorelle";

} // namespace hzhost
