// SPDX-License-Identifier: GPL-3.0-or-later
#include "vst3_module.h"

#include "travesty/component.h"
#include "travesty/factory.h"

#include "host_locale.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace hzhost {

namespace {

using ModuleEntryFn = bool (*)(void*);
using ModuleExitFn = bool (*)();
using GetFactoryFn = void* (*)();

// Stops at the first NUL or at the field's size, whichever comes first, so a field that fills its
// array is not read past.
std::string text(const char* field, size_t size)
{
    return std::string(field, strnlen(field, size));
}

// Copies the 16 bytes as four native words, which is how DPF lays out its ids.
Vst3ClassId toWords(const v3_tuid tuid)
{
    Vst3ClassId words{};
    std::memcpy(words.data(), tuid, sizeof(v3_tuid));
    return words;
}

// The factory pointer points at the object's vtable pointer.
v3_plugin_factory_cpp* vtable(void** factory)
{
    return static_cast<v3_plugin_factory_cpp*>(*factory);
}

} // namespace

Vst3Module::Vst3Module(const std::string& bundlePath)
{
    namespace fs = std::filesystem;
    const fs::path bundle(bundlePath);
    // The stem drops ".vst3": "/x/Foo.vst3" gives "/x/Foo.vst3/Contents/x86_64-linux/Foo.so".
    binary_ = (bundle / "Contents" / "x86_64-linux" / bundle.stem()).string() + ".so";

    // Called before dlopen, so it is in effect while the module loads and ModuleEntry runs.
    applyHostLocale();
    // RTLD_NOW resolves every symbol at load, so an unresolved one fails here. RTLD_LOCAL keeps
    // the module's symbols out of the global namespace.
    handle_ = dlopen(binary_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr)
        throw std::runtime_error("dlopen failed: " + std::string(dlerror()));

    auto entry = reinterpret_cast<ModuleEntryFn>(dlsym(handle_, "ModuleEntry"));
    auto getFactory = reinterpret_cast<GetFactoryFn>(dlsym(handle_, "GetPluginFactory"));
    // ModuleEntry runs only when both symbols exist. When either is missing or ModuleEntry returns
    // false, the library is closed without ModuleExit.
    if (entry == nullptr || getFactory == nullptr || !entry(handle_)) {
        dlclose(handle_);
        throw std::runtime_error("no usable ModuleEntry/GetPluginFactory in " + binary_);
    }
    factory_ = static_cast<void**>(getFactory());
    // ModuleEntry has succeeded by this point, so ModuleExit is paired with it before the library
    // closes.
    if (factory_ == nullptr) {
        if (auto exitFn = reinterpret_cast<ModuleExitFn>(dlsym(handle_, "ModuleExit")))
            exitFn();
        dlclose(handle_);
        throw std::runtime_error("GetPluginFactory returned null");
    }
}

Vst3Module::~Vst3Module()
{
    // The factory's reference is dropped first, because its code lives in the library that dlclose
    // unmaps.
    vtable(factory_)->unref(factory_);
    if (auto exitFn = reinterpret_cast<ModuleExitFn>(dlsym(handle_, "ModuleExit")))
        exitFn();
    dlclose(handle_);
}

bool Vst3Module::hasSymbol(const char* name) const
{
    return dlsym(handle_, name) != nullptr;
}

Vst3FactoryInfo Vst3Module::factoryInfo() const
{
    v3_factory_info info{};
    if (vtable(factory_)->v1.get_factory_info(factory_, &info) != V3_OK)
        throw std::runtime_error("get_factory_info failed");
    return {text(info.vendor, sizeof(info.vendor)), text(info.url, sizeof(info.url)),
            text(info.email, sizeof(info.email)), info.flags};
}

int32_t Vst3Module::classCount() const
{
    return vtable(factory_)->v1.num_classes(factory_);
}

Vst3ClassInfo Vst3Module::classInfo(int32_t index) const
{
    Vst3ClassInfo result;
    v3_class_info info{};
    if (vtable(factory_)->v1.get_class_info(factory_, index, &info) != V3_OK)
        throw std::runtime_error("get_class_info failed");
    result.id = toWords(info.class_id);
    result.cardinality = info.cardinality;
    result.category = text(info.category, sizeof(info.category));
    result.name = text(info.name, sizeof(info.name));

    void* factory2 = nullptr;
    // The second factory interface is optional; without it, the extra fields keep their defaults.
    // A successful query adds a reference, which is released below.
    if (vtable(factory_)->query_interface(factory_, v3_plugin_factory_2_iid, &factory2) == V3_OK && factory2 != nullptr) {
        auto** f2 = static_cast<void**>(factory2);
        v3_class_info_2 info2{};
        if (vtable(f2)->v2.get_class_info_2(f2, index, &info2) == V3_OK) {
            result.classFlags = info2.class_flags;
            result.subCategories = text(info2.sub_categories, sizeof(info2.sub_categories));
            result.vendor = text(info2.vendor, sizeof(info2.vendor));
            result.version = text(info2.version, sizeof(info2.version));
            result.sdkVersion = text(info2.sdk_version, sizeof(info2.sdk_version));
            // For the same index, both factory interfaces must report the same class id.
            if (toWords(info2.class_id) != result.id)
                throw std::runtime_error("class ids of the two factory interfaces differ");
        }
        vtable(f2)->unref(f2);
    }
    return result;
}

void* Vst3Module::createComponent(const Vst3ClassId& classId) const
{
    v3_tuid tuid;
    std::memcpy(tuid, classId.data(), sizeof(tuid));
    void* instance = nullptr;
    // Asks for IComponent. Any result other than V3_OK becomes null.
    if (vtable(factory_)->v1.create_instance(factory_, tuid, v3_component_iid, &instance) != V3_OK)
        return nullptr;
    return instance;
}

std::optional<Vst3ClassId> Vst3Module::controllerIdOfComponent(const Vst3ClassId& classId) const
{
    void* const instance = createComponent(classId);
    if (instance == nullptr)
        return std::nullopt;

    auto** component = static_cast<v3_component_cpp**>(instance);
    v3_tuid controller{};
    // The instance is released straight after the call whatever the result, and the id has already
    // been copied out by then.
    const v3_result r = (*component)->comp.get_controller_class_id(instance, controller);
    (*component)->unref(instance);
    if (r != V3_OK)
        return std::nullopt;
    return toWords(controller);
}

} // namespace hzhost
