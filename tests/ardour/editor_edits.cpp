// SPDX-License-Identifier: GPL-3.0-or-later
// Lets the Lua script make parameter edits the way the VST3 editor makes them
// inside Ardour: as gestures the plug-in's edit controller reports to the
// component handler Ardour gave it (beginEdit, performEdit with a normalised
// value, endEdit), on Ardour's main thread. Ardour's own Lua calls set values
// from the host side instead, and take another road through Ardour. (The
// editor's controller also hands each value to the plug-in at once; here the
// plug-in gets it from Ardour in the next process call, as it also does
// after a real edit.)
//
// Preloaded with the plug-in scan library, which stands in for Ardour's
// VST3PluginModule::factory (Debian's Ardour ships no headers; the function
// is resolved by its mangled name, and Ardour's own calls reach it through
// the dynamic linker): the module's factory, handed back as before, then
// creates components that remember the handler Ardour installs on their edit
// controller. Ardour's Lua cannot load C modules, so the script asks for an
// edit by opening a path of its own (io.open, which reaches fopen64 here);
// the open succeeds when the handler accepted the call:
//
//   io.open("/hz-editor-edit/begin/Inicio")      -- gesture begins (press)
//   io.open("/hz-editor-edit/perform/Inicio/2")  -- value in the parameter's unit
//   io.open("/hz-editor-edit/end/Inicio")        -- gesture ends (release)
//
// Only parameters with ASCII titles are addressed this way.
#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "travesty/component.h"
#include "travesty/edit_controller.h"
#include "travesty/factory.h"

namespace {

using FactoryFunction = void* (*)(void*);
using CreateInstanceFunction = v3_result(V3_API*)(void*, const v3_tuid, const v3_tuid, void**);
using SetHandlerFunction = v3_result(V3_API*)(void*, v3_component_handler**);

CreateInstanceFunction realCreateInstance = nullptr;
SetHandlerFunction realSetHandler = nullptr;

// The last instance Ardour created: its edit controller and the handler Ardour
// installed there. The test runs one instance per Ardour process.
v3_edit_controller** controller = nullptr;
v3_component_handler** handler = nullptr;

v3_result V3_API setComponentHandler(void* self, v3_component_handler** newHandler)
{
    controller = static_cast<v3_edit_controller**>(self);
    handler = newHandler;
    return realSetHandler(self, newHandler);
}

v3_result V3_API createInstance(void* self, const v3_tuid classId, const v3_tuid iid, void** instance)
{
    const v3_result result = realCreateInstance(self, classId, iid, instance);
    if (result != V3_OK || *instance == nullptr || !v3_tuid_match(iid, v3_component_iid))
        return result;
    // The component is its own edit controller: patch that object's entry, so
    // that the handler Ardour installs next is seen.
    void* queried = nullptr;
    v3_funknown* const component = *static_cast<v3_funknown**>(*instance);
    if (component->query_interface(*instance, v3_edit_controller_iid, &queried) == V3_OK && queried != nullptr) {
        auto* object = *static_cast<v3_edit_controller_cpp**>(queried);
        if (object->ctrl.set_component_handler != &setComponentHandler) {
            realSetHandler = object->ctrl.set_component_handler;
            object->ctrl.set_component_handler = &setComponentHandler;
        }
        (*static_cast<v3_funknown**>(queried))->unref(queried);
    }
    return result;
}

// The factory's own creation entry is replaced once; every instance goes
// through it.
void watchFactory(void* factory)
{
    if (factory == nullptr)
        return;
    auto* object = *static_cast<v3_plugin_factory_cpp**>(factory);
    if (object->v1.create_instance != &createInstance) {
        realCreateInstance = object->v1.create_instance;
        object->v1.create_instance = &createInstance;
    }
}

// The edit controller's id of the parameter titled `name` (ASCII titles).
bool parameterId(const char* name, v3_param_id& id)
{
    if (controller == nullptr)
        return false;
    const int32_t count = v3_cpp_obj(controller)->get_parameter_count(controller);
    for (int32_t i = 0; i < count; ++i) {
        v3_param_info info{};
        if (v3_cpp_obj(controller)->get_parameter_info(controller, i, &info) != V3_OK)
            continue;
        std::string title;
        for (int16_t unit : info.title) {
            if (unit == 0)
                break;
            title += static_cast<char>(unit);
        }
        if (title == name) {
            id = info.param_id;
            return true;
        }
    }
    return false;
}

// One command: "begin/<title>", "perform/<title>/<value>" or "end/<title>".
bool runCommand(const std::string& command)
{
    const size_t slash = command.find('/');
    if (slash == std::string::npos || handler == nullptr)
        return false;
    const std::string verb = command.substr(0, slash);
    std::string title = command.substr(slash + 1);
    double plain = 0.0;
    if (verb == "perform") {
        const size_t valueSlash = title.rfind('/');
        if (valueSlash == std::string::npos)
            return false;
        plain = std::strtod(title.c_str() + valueSlash + 1, nullptr);
        title.resize(valueSlash);
    }
    v3_param_id id = 0;
    if (!parameterId(title.c_str(), id))
        return false;
    if (verb == "begin")
        return v3_cpp_obj(handler)->begin_edit(handler, id) == V3_OK;
    if (verb == "end")
        return v3_cpp_obj(handler)->end_edit(handler, id) == V3_OK;
    if (verb == "perform") {
        const double normalised = v3_cpp_obj(controller)->plain_parameter_to_normalised(controller, id, plain);
        return v3_cpp_obj(handler)->perform_edit(handler, id, normalised) == V3_OK;
    }
    return false;
}

constexpr char kCommandPrefix[] = "/hz-editor-edit/";

} // namespace

extern "C" {

// Steinberg::IPluginFactory* ARDOUR::VST3PluginModule::factory(): the module's
// factory, asked for by each new instance.
__attribute__((visibility("default"))) void* moduleFactory(void* module) __asm__("_ZN6ARDOUR16VST3PluginModule7factoryEv");
void* moduleFactory(void* module)
{
    static const auto realFactory
        = reinterpret_cast<FactoryFunction>(dlsym(RTLD_NEXT, "_ZN6ARDOUR16VST3PluginModule7factoryEv"));
    void* factory = realFactory != nullptr ? realFactory(module) : nullptr;
    watchFactory(factory);
    return factory;
}

__attribute__((visibility("default"))) FILE* fopen64(const char* path, const char* mode)
{
    using FopenFunction = FILE* (*)(const char*, const char*);
    static const auto realFopen = reinterpret_cast<FopenFunction>(dlsym(RTLD_NEXT, "fopen64"));
    if (path == nullptr || std::strncmp(path, kCommandPrefix, sizeof(kCommandPrefix) - 1) != 0)
        return realFopen(path, mode);
    if (!runCommand(path + sizeof(kCommandPrefix) - 1)) {
        errno = EINVAL;
        return nullptr;
    }
    return realFopen("/dev/null", "r");
}

} // extern "C"
