// SPDX-License-Identifier: GPL-3.0-or-later
// The FUnknown entries of a host object of one interface that a test owns
// outright (on its stack or among its members): asked for FUnknown or that
// interface, the object hands out itself. Its references are not counted;
// counting would only hide misuse.
#pragma once

#include "travesty/base.h"

#include <cstdint>

namespace hzhost {

template <const v3_tuid& Interface>
struct Vst3Uncounted {
    static v3_result V3_API queryInterface(void* object, const v3_tuid iid, void** result)
    {
        const bool ours = v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, Interface);
        *result = ours ? object : nullptr;
        return ours ? V3_OK : V3_NO_INTERFACE;
    }
    static uint32_t V3_API ref(void*) { return 1; }
    static uint32_t V3_API unref(void*) { return 1; }

    // The first three entries of the object's table, where DPF reads them.
    static constexpr v3_funknown unknown = {queryInterface, ref, unref};
};

} // namespace hzhost
