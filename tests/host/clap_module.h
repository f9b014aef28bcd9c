// SPDX-License-Identifier: GPL-3.0-or-later
// A loaded .clap file: dlopen, clap_entry init on load, deinit and dlclose on
// destruction, and the plug-in factory.
#pragma once

#include "clap/entry.h"
#include "clap/plugin-factory.h"

#include <string>

namespace hzhost {

class ClapModule {
public:
    // Throws std::runtime_error when the file cannot be loaded, has no
    // clap_entry, or its init fails.
    explicit ClapModule(const std::string& path);
    ~ClapModule();
    ClapModule(const ClapModule&) = delete;
    ClapModule& operator=(const ClapModule&) = delete;

    const std::string& path() const { return path_; }
    const clap_plugin_entry_t* entry() const { return entry_; }
    // Null when the module offers no plug-in factory.
    const clap_plugin_factory_t* factory() const { return factory_; }
    uint32_t pluginCount() const;
    const clap_plugin_descriptor_t* descriptor(uint32_t index) const;

private:
    std::string path_;
    void* handle_ = nullptr;
    const clap_plugin_entry_t* entry_ = nullptr;
    const clap_plugin_factory_t* factory_ = nullptr;
};

} // namespace hzhost
