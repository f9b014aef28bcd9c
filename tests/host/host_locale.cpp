// SPDX-License-Identifier: GPL-3.0-or-later
#include "host_locale.h"

#include <clocale>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

namespace hzhost {

// Only the first call reads the variable; later calls do nothing, even if the variable has changed
// since.
void applyHostLocale()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const char* name = std::getenv("HZ_TEST_HOST_LOCALE");
        if (name != nullptr && name[0] != '\0')
            setHostLocale(name);
    });
}

// On failure, setlocale returns null and leaves the current locale unchanged.
void setHostLocale(const std::string& name)
{
    if (std::setlocale(LC_ALL, name.c_str()) == nullptr)
        throw std::runtime_error("the system has no locale " + name);
}

} // namespace hzhost
