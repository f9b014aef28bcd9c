// SPDX-License-Identifier: GPL-3.0-or-later
// The C locale of the host process. Many hosts call setlocale before they
// load plug-ins (every Qt host does, with the user's locale); the harness
// does the same when HZ_TEST_HOST_LOCALE names a locale, so that any test
// program can be run as such a host. A locale the system lacks fails the
// program rather than quietly running it in the C locale.
#pragma once

#include <string>

namespace hzhost {

// Sets the locale HZ_TEST_HOST_LOCALE names (LC_ALL), once per process;
// called before a module is loaded. Does nothing when the variable is unset
// or empty.
void applyHostLocale();

// Sets LC_ALL to `name`; throws std::runtime_error when the system lacks it.
void setHostLocale(const std::string& name);

} // namespace hzhost
