// SPDX-License-Identifier: GPL-3.0-or-later
// The edit controller of a VST3 component that implements both (as the
// module does), queried from the component and initialised with the host
// context, as Ardour holds it; its texts read back as UTF-8.
#pragma once

#include "vst3_component.h"

#include <cstdint>
#include <optional>
#include <string>

namespace hzhost {

class Vst3Controller {
public:
    // Throws std::runtime_error when the component has no controller or it
    // does not initialise.
    Vst3Controller(Vst3Component& component, void* hostContext);
    ~Vst3Controller();
    Vst3Controller(const Vst3Controller&) = delete;
    Vst3Controller& operator=(const Vst3Controller&) = delete;

    void* object() const { return controller_; }

    struct ParameterInfo {
        uint32_t id = 0;
        int32_t flags = 0;
        std::string title, shortTitle, units;
    };
    int32_t parameterCount() const;
    ParameterInfo parameterInfo(int32_t index) const;
    std::optional<std::string> stringForValue(uint32_t id, double normalized) const;
    std::optional<double> valueForString(uint32_t id, const std::string& text) const;

    // IEditController::createView("editor"); one reference, the caller's.
    void* createView() const;

private:
    void* controller_ = nullptr;
};

// UTF-8 of a NUL-terminated UTF-16 text of at most `size` units (an unpaired
// surrogate shows as U+FFFD).
std::string utf8FromUtf16(const int16_t* text, size_t size);

} // namespace hzhost
