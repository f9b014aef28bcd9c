// SPDX-License-Identifier: GPL-3.0-or-later
// Host-side CLAP extensions that DPF's bundled CLAP headers do not declare.
// The layouts follow the CLAP ABI; the plug-in never calls them today, but a
// host offers them and a plug-in may ask.
#pragma once

#include "clap/host.h"

#include <cstdint>

namespace hzhost {

constexpr const char kClapExtLog[] = "clap.log";
constexpr const char kClapExtPosixFdSupport[] = "clap.posix-fd-support";

struct ClapHostLog {
    void (*log)(const clap_host_t* host, int32_t severity, const char* msg);
};

enum : uint32_t {
    kClapPosixFdRead = 1 << 0,
    kClapPosixFdWrite = 1 << 1,
    kClapPosixFdError = 1 << 2,
};

struct ClapPluginPosixFdSupport {
    void (*on_fd)(const clap_plugin_t* plugin, int fd, uint32_t flags);
};

struct ClapHostPosixFdSupport {
    bool (*register_fd)(const clap_host_t* host, int fd, uint32_t flags);
    bool (*modify_fd)(const clap_host_t* host, int fd, uint32_t flags);
    bool (*unregister_fd)(const clap_host_t* host, int fd);
};

} // namespace hzhost
