// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/file_uri.h"
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Each byte outside A-Z, a-z, 0-9, "-._~" and "/" becomes %XX in upper-case hex. For example, a
// space gives %20 and the two UTF-8 bytes C3 B3 give %C3%B3, so no byte can break the URI.
TEST(FileUri, EncodesEverythingButUnreservedCharactersAndSlashes)
{
    struct Case {
        const char* path;
        const char* uri;
    };
    const Case cases[] = {
        {"/tmp/take.wav", "file:///tmp/take.wav"},
        {"/AZaz09-._~/x", "file:///AZaz09-._~/x"},
        {"/a b/c", "file:///a%20b/c"},
        {"/Canci\xC3\xB3n.wav", "file:///Canci%C3%B3n.wav"},         // UTF-8 bytes, upper-case hex
        {"/%#?&;=+:@!$'()*,[]", "file:///%25%23%3F%26%3B%3D%2B%3A%40%21%24%27%28%29%2A%2C%5B%5D"},
        {"/line\r\nbreak", "file:///line%0D%0Abreak"},               // cannot split the uri-list
        {"/\x7F\xFF", "file:///%7F%FF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::fileUriFromAbsolutePath(c.path), c.uri) << c.path;
}

TEST(FileUri, MakesRelativePathsAbsoluteFromTheWorkingFolder)
{
    char folder[4096];
    // getcwd fails if the working folder does not fit in 4096 bytes, and the assert stops the test
    // there.
    ASSERT_NE(getcwd(folder, sizeof folder), nullptr);
    const std::string cwd(folder);
    EXPECT_EQ(platform::absolutePath("/already/absolute"), "/already/absolute");
    // At the root the working folder already ends in a slash, so "take.wav" gives "/take.wav" and
    // not "//take.wav".
    EXPECT_EQ(platform::absolutePath("take.wav"), (cwd == "/" ? "/" : cwd + "/") + "take.wav");
}

} // namespace
