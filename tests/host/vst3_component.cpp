// SPDX-License-Identifier: GPL-3.0-or-later
#include "vst3_component.h"

#include "vst3_memory_stream.h"

#include "travesty/component.h"

#include <stdexcept>

namespace hzhost {

namespace {

v3_component_cpp* vtable(void* component)
{
    return *static_cast<v3_component_cpp**>(component);
}

} // namespace

Vst3Component::Vst3Component(const Vst3Module& module)
{
    if (module.classCount() < 1)
        throw std::runtime_error("the module lists no class");
    component_ = module.createComponent(module.classInfo(0).id);
    if (component_ == nullptr)
        throw std::runtime_error("the factory did not create its own class");
    // DPF falls back to the factory's host context when none is given.
    if (vtable(component_)->base.initialize(component_, nullptr) != V3_OK) {
        vtable(component_)->unref(component_);
        throw std::runtime_error("the component did not initialise");
    }
}

Vst3Component::~Vst3Component()
{
    vtable(component_)->base.terminate(component_);
    vtable(component_)->unref(component_);
}

std::string Vst3Component::saveState(const std::vector<int32_t>& steps)
{
    Vst3MemoryStream stream({}, steps);
    const v3_result r = vtable(component_)->comp.get_state(component_, static_cast<v3_bstream**>(stream.object()));
    if (r != V3_OK)
        throw std::runtime_error("get_state failed: " + std::to_string(r));
    return stream.bytes();
}

bool Vst3Component::loadState(const std::string& bytes, const std::vector<int32_t>& steps)
{
    Vst3MemoryStream stream(bytes, steps);
    return vtable(component_)->comp.set_state(component_, static_cast<v3_bstream**>(stream.object())) == V3_OK;
}

} // namespace hzhost
