// SPDX-License-Identifier: GPL-3.0-or-later
// One VST3 component of the loaded module, as a host holds it: created
// through the factory, initialised with the given host context (or none), its
// state saved and loaded through a host stream; terminated and released on
// destruction.
#pragma once

#include "vst3_module.h"

#include <cstdint>
#include <string>
#include <vector>

namespace hzhost {

class Vst3Component {
public:
    // The module's first class; `hostContext` as for IPluginBase::initialize.
    // Throws std::runtime_error on failure.
    explicit Vst3Component(const Vst3Module& module, void* hostContext = nullptr);
    ~Vst3Component();
    Vst3Component(const Vst3Component&) = delete;
    Vst3Component& operator=(const Vst3Component&) = delete;

    // `steps` as for Vst3MemoryStream: the most bytes each stream call moves.
    // Saving throws std::runtime_error when the component refuses.
    std::string saveState(const std::vector<int32_t>& steps = {});
    bool loadState(const std::string& bytes, const std::vector<int32_t>& steps = {});

    // The component's other interface `iid` (one reference, the caller's),
    // or null when it has none.
    void* queryInterface(const uint8_t (&iid)[16]) const;
    void* object() const { return component_; }
    // IComponent::setActive; true when the component accepted it.
    bool setActive(bool active);

private:
    void* component_ = nullptr;
};

} // namespace hzhost
