// SPDX-License-Identifier: GPL-3.0-or-later
#include "vst3_controller.h"

#include "vst3_uncounted.h"

#include "platform/text_utf16.h"
#include "travesty/edit_controller.h"

#include <stdexcept>

namespace hzhost {

namespace {

// Same layout as for the component: the object's first word points at its vtable.
v3_edit_controller_cpp* vtable(void* controller)
{
    return *static_cast<v3_edit_controller_cpp**>(controller);
}

// The host's side of parameter edits from the editor: taken and forgotten
// (the tests read values back from the plug-in itself). One object for all
// controllers; its references are not counted.
v3_result V3_API handlerEdit(void*, v3_param_id) { return V3_OK; }
// Every answer is V3_OK, so the editor never sees an edit refused.
v3_result V3_API handlerPerformEdit(void*, v3_param_id, double) { return V3_OK; }
v3_result V3_API handlerRestart(void*, int32_t) { return V3_OK; }

struct ComponentHandler : v3_funknown {
    v3_component_handler handler;
};
// The vtable order is begin_edit, perform_edit, end_edit, restart_component, so handlerEdit serves
// both begin and end.
const ComponentHandler kHandlerVtable = {
    Vst3Uncounted<v3_component_handler_iid>::unknown,
    {handlerEdit, handlerPerformEdit, handlerEdit, handlerRestart}};
// A pointer to the vtable struct: its address has the shape of a VST3 object pointer, so &kHandler
// is what gets passed as the handler object.
const ComponentHandler* const kHandler = &kHandlerVtable;

} // namespace

std::string utf8FromUtf16(const int16_t* text, size_t size)
{
    std::u16string units;
    // Stops at the first NUL or after size units, whichever comes first; each unit goes through
    // uint16_t before widening, so no sign extension reaches the char16_t.
    for (size_t i = 0; i < size && text[i] != 0; ++i)
        units.push_back(static_cast<char16_t>(static_cast<uint16_t>(text[i])));
    return platform::utf16ToUtf8(units);
}

Vst3Controller::Vst3Controller(Vst3Component& component, void* hostContext)
{
    // The component implements the controller itself, so querying it yields the controller with
    // one reference, which this object owns.
    controller_ = component.queryInterface(v3_edit_controller_iid);
    if (controller_ == nullptr)
        throw std::runtime_error("the component has no edit controller");
    if (vtable(controller_)->base.initialize(controller_, static_cast<v3_funknown**>(hostContext)) != V3_OK) {
        // Drops that reference before throwing, since the destructor will not run.
        vtable(controller_)->unref(controller_);
        throw std::runtime_error("the edit controller did not initialise");
    }
    auto** handler = reinterpret_cast<v3_component_handler**>(const_cast<ComponentHandler**>(&kHandler));
    // Installed after initialise, giving the controller somewhere to report edits made in the
    // editor.
    vtable(controller_)->ctrl.set_component_handler(controller_, handler);
}

Vst3Controller::~Vst3Controller()
{
    vtable(controller_)->base.terminate(controller_);
    vtable(controller_)->unref(controller_);
}

int32_t Vst3Controller::parameterCount() const
{
    return vtable(controller_)->ctrl.get_parameter_count(controller_);
}

Vst3Controller::ParameterInfo Vst3Controller::parameterInfo(int32_t index) const
{
    v3_param_info info{};
    if (vtable(controller_)->ctrl.get_parameter_info(controller_, index, &info) != V3_OK)
        throw std::runtime_error("get_parameter_info failed for " + std::to_string(index));
    // Title, short title and units are fixed 128-unit fields of v3_param_info, each read up to its
    // first NUL.
    return {info.param_id, info.flags, utf8FromUtf16(info.title, 128), utf8FromUtf16(info.short_title, 128),
            utf8FromUtf16(info.units, 128)};
}

std::optional<std::string> Vst3Controller::stringForValue(uint32_t id, double normalized) const
{
    v3_str_128 text{};
    if (vtable(controller_)->ctrl.get_parameter_string_for_value(controller_, id, normalized, text) != V3_OK)
        return std::nullopt;
    return utf8FromUtf16(text, 128);
}

std::optional<double> Vst3Controller::valueForString(uint32_t id, const std::string& text) const
{
    // The u16string's data is NUL-terminated, which the call needs for the string it is handed.
    std::u16string wide = platform::utf8ToUtf16(text.c_str());
    double value = 0.0;
    if (vtable(controller_)->ctrl.get_parameter_value_for_string(
            controller_, id, reinterpret_cast<int16_t*>(wide.data()), &value) != V3_OK)
        return std::nullopt;
    return value;
}

void* Vst3Controller::createView() const
{
    // "editor" is the view type VST3 hosts ask for; a null result reaches the session as a
    // failure.
    return vtable(controller_)->ctrl.create_view(controller_, "editor");
}

} // namespace hzhost
