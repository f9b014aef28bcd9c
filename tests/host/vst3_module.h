// SPDX-License-Identifier: GPL-3.0-or-later
// A loaded VST3 bundle (Linux layout): dlopen of Contents/x86_64-linux/<name>.so,
// ModuleEntry on load, the plug-in factory read through DPF's travesty
// interface, ModuleExit and dlclose on destruction.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace hzhost {

// A VST3 class id as DPF builds it: four 32-bit words in native order.
using Vst3ClassId = std::array<uint32_t, 4>;

constexpr uint32_t fourCharCode(const char (&code)[5])
{
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
           (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

struct Vst3FactoryInfo {
    std::string vendor, url, email;
    int32_t flags = 0;
};

struct Vst3ClassInfo {
    Vst3ClassId id{};
    int32_t cardinality = 0;
    std::string category, name;
    // From the second factory interface; empty when the module lacks it.
    uint32_t classFlags = 0;
    std::string subCategories, vendor, version, sdkVersion;
};

class Vst3Module {
public:
    // `bundlePath` is the .vst3 folder. Throws std::runtime_error on failure.
    explicit Vst3Module(const std::string& bundlePath);
    ~Vst3Module();
    Vst3Module(const Vst3Module&) = delete;
    Vst3Module& operator=(const Vst3Module&) = delete;

    const std::string& binaryPath() const { return binary_; }
    bool hasSymbol(const char* name) const;

    Vst3FactoryInfo factoryInfo() const;
    int32_t classCount() const;
    Vst3ClassInfo classInfo(int32_t index) const;
    // Creates the component of class `classId` and asks it for its edit
    // controller's class id; empty when the factory refuses the class.
    std::optional<Vst3ClassId> controllerIdOfComponent(const Vst3ClassId& classId) const;
    // The IComponent object of class `classId` (one reference, the caller's),
    // or null when the factory refuses the class.
    void* createComponent(const Vst3ClassId& classId) const;

private:
    std::string binary_;
    void* handle_ = nullptr;
    void** factory_ = nullptr;
};

} // namespace hzhost
