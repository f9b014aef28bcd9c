// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>

namespace platform {

// What a UTF-8 path names right now. Anything that cannot be queried (missing,
// no permission to look, a broken link) is Missing; links are followed.
enum class PathKind { Missing, Folder, NotFolder };

PathKind pathKind(const std::string& path);

} // namespace platform
