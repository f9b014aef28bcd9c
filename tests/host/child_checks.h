// SPDX-License-Identifier: GPL-3.0-or-later
// Checks made in a child process of a death test (EXPECT_EXIT), where
// gtest's own failures do not reach the parent: each failed check is said on
// stderr, and the child ends with status 0 only when none failed.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace hzhost {

class ChildChecks {
public:
    void fail(const char* what)
    {
        std::fprintf(stderr, "%s\n", what);
        ok_ = false;
    }

    [[noreturn]] void exit() const
    {
        std::fflush(stderr);
        std::_Exit(ok_ ? 0 : 1);
    }

private:
    bool ok_ = true;
};

} // namespace hzhost
