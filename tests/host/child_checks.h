// SPDX-License-Identifier: GPL-3.0-or-later
// Checks made in a child process of a death test (EXPECT_EXIT), where
// gtest's own failures do not reach the parent: each failed check is said on
// stderr, and the child ends with status 0 only when none failed.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <utility>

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

// Runs `run(kind)` for each case of the table in a child process of its own,
// which must end with status 0 (every check passed, nothing crashed). The
// child starts afresh, with no threads of the parent's around the fork.
template <typename Kind, std::size_t N, typename Run>
void expectEachCaseEndsCleanInAChild(const std::pair<Kind, const char*> (&cases)[N], Run run)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto& [kind, what] : cases) {
        SCOPED_TRACE(what);
        EXPECT_EXIT(run(kind), testing::ExitedWithCode(0), "");
    }
}

} // namespace hzhost
