// SPDX-License-Identifier: GPL-3.0-or-later
#include "path_kind.h"
#include <sys/stat.h>

namespace platform {

PathKind pathKind(const std::string& path)
{
    struct stat info {};
    // An empty path is Missing without a stat call, and a stat failure of any kind is Missing too.
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return PathKind::Missing;
    return S_ISDIR(info.st_mode) ? PathKind::Folder : PathKind::NotFolder;
}

} // namespace platform
