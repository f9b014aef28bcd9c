// SPDX-License-Identifier: GPL-3.0-or-later
#include "clap_module.h"

#include "host_locale.h"

#include <dlfcn.h>

#include <stdexcept>

namespace hzhost {

ClapModule::ClapModule(const std::string& path) : path_(path)
{
    // The host locale is set before dlopen so that the library's load-time code and clap_entry
    // init run under it.
    applyHostLocale();
    // RTLD_NOW resolves every symbol now, so a missing one fails here, and RTLD_LOCAL keeps the
    // module's symbols away from later loads.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr)
        throw std::runtime_error("dlopen failed: " + std::string(dlerror()));

    entry_ = static_cast<const clap_plugin_entry_t*>(dlsym(handle_, "clap_entry"));
    // The destructor never runs when a constructor throws, so the handle is closed here. deinit is
    // skipped because init did not succeed.
    if (entry_ == nullptr || !entry_->init(path.c_str())) {
        dlclose(handle_);
        throw std::runtime_error("no usable clap_entry in " + path);
    }
    factory_ = static_cast<const clap_plugin_factory_t*>(entry_->get_factory(CLAP_PLUGIN_FACTORY_ID));
}

ClapModule::~ClapModule()
{
    // deinit must come before dlclose, since the entry's code lives in the library being unmapped.
    entry_->deinit();
    dlclose(handle_);
}

uint32_t ClapModule::pluginCount() const
{
    return factory_ != nullptr ? factory_->get_plugin_count(factory_) : 0;
}

const clap_plugin_descriptor_t* ClapModule::descriptor(uint32_t index) const
{
    return factory_ != nullptr ? factory_->get_plugin_descriptor(factory_, index) : nullptr;
}

} // namespace hzhost
