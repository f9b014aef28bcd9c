// SPDX-License-Identifier: GPL-3.0-or-later
#include "vst3_component.h"

#include "vst3_memory_stream.h"

#include "travesty/component.h"

#include <stdexcept>

namespace hzhost {

namespace {

// A VST3 object pointer points at its vtable pointer; this reads that pointer so calls can go
// through the vtable's C++ layout.
v3_component_cpp* vtable(void* component)
{
    return *static_cast<v3_component_cpp**>(component);
}

} // namespace

Vst3Component::Vst3Component(const Vst3Module& module, void* hostContext)
{
    if (module.classCount() < 1)
        throw std::runtime_error("the module lists no class");
    // Only the first class is used; the factory hands back one reference, which this object then
    // owns.
    component_ = module.createComponent(module.classInfo(0).id);
    if (component_ == nullptr)
        throw std::runtime_error("the factory did not create its own class");
    // DPF falls back to the factory's host context when none is given.
    if (vtable(component_)->base.initialize(component_, static_cast<v3_funknown**>(hostContext)) != V3_OK) {
        // Releases the factory's reference so a failed construction leaks nothing, since the
        // destructor will not run.
        vtable(component_)->unref(component_);
        throw std::runtime_error("the component did not initialise");
    }
}

Vst3Component::~Vst3Component()
{
    // Terminate pairs with the successful initialise and must come before the last reference is
    // given up.
    vtable(component_)->base.terminate(component_);
    vtable(component_)->unref(component_);
}

std::string Vst3Component::saveState(const std::vector<int32_t>& steps)
{
    // Starts from an empty stream that get_state fills, in calls no larger than the given steps.
    Vst3MemoryStream stream({}, steps);
    const v3_result r = vtable(component_)->comp.get_state(component_, static_cast<v3_bstream**>(stream.object()));
    if (r != V3_OK)
        throw std::runtime_error("get_state failed: " + std::to_string(r));
    return stream.bytes();
}

void* Vst3Component::queryInterface(const uint8_t (&iid)[16]) const
{
    void* result = nullptr;
    // Any result other than V3_OK counts as the interface being absent, whatever was written to
    // result.
    if (vtable(component_)->query_interface(component_, iid, &result) != V3_OK)
        return nullptr;
    return result;
}

bool Vst3Component::setActive(bool active)
{
    return vtable(component_)->comp.set_active(component_, active ? 1 : 0) == V3_OK;
}

bool Vst3Component::loadState(const std::string& bytes, const std::vector<int32_t>& steps)
{
    Vst3MemoryStream stream(bytes, steps);
    return vtable(component_)->comp.set_state(component_, static_cast<v3_bstream**>(stream.object())) == V3_OK;
}

} // namespace hzhost
