// SPDX-License-Identifier: GPL-3.0-or-later
// The host context a VST3 host hands to initialize(): IHostApplication, which
// creates the IMessage objects (with their IAttributeList) that the plug-in
// and its editor send each other. Strings are kept as UTF-16 up to their NUL
// and given back truncated to the caller's buffer, as a host's attribute list
// does, so whatever the module writes into a message is what its other side
// reads.
#pragma once

namespace hzhost {

class Vst3HostApplication {
public:
    Vst3HostApplication();
    Vst3HostApplication(const Vst3HostApplication&) = delete;
    Vst3HostApplication& operator=(const Vst3HostApplication&) = delete;

    // The object to pass as initialize()'s context.
    void* context() { return &object_; }

private:
    struct Object {
        const void* vtable;
    };
    Object object_;
};

} // namespace hzhost
