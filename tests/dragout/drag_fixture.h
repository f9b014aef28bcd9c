// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fixture of the real drag tests: the user's hand and a file to drag,
// `fileName` in a folder of its own under /tmp, both gone after the test.
#include "xtest_hand.h" // first: it brings gtest before the X11 headers
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

class DragFixture : public ::testing::Test {
protected:
    explicit DragFixture(const char* draggedName) : fileName(draggedName) {}

    void SetUp() override
    {
        char pattern[] = "/tmp/hz-dragout-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        file = folder + "/" + fileName;
        FILE* f = fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fputs("RIFF", f);
        fclose(f);
        ASSERT_TRUE(hand.ready());
    }
    void TearDown() override
    {
        remove(file.c_str());
        rmdir(folder.c_str());
    }

    const char* const fileName;
    Hand hand;
    std::string folder;
    std::string file;
};
