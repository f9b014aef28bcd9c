// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/file_access.h"
#include "tests/engine/test_files.h"
#include "tests/host/non_regular_files.h"

using namespace hztest;

namespace {

size_t openDescriptors() {
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
        (void)e, ++n;
    return n;
}

// Runs `body` with the working folder set to `dir`, restoring it afterwards.
template <class F>
void inFolder(const std::string& dir, F body) {
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    body();
    std::filesystem::current_path(old);
}

} // namespace

TEST(FileAccess, Utf8ToWide) {
    EXPECT_EQ(ensemble::utf8ToWide(""), u"");
    EXPECT_EQ(ensemble::utf8ToWide(u8"canción"), u"canción");
    EXPECT_EQ(ensemble::utf8ToWide("a\xFF" "b"), u"a\uFFFDb"); // repaired, not refused
    EXPECT_EQ(ensemble::utf8ToWide(std::string("ab\0cd", 5)), u"ab"); // up to the first NUL
}

TEST(FileAccess, OpenUtf8File) {
    TempDir dir;
    const std::string name = dir.file(u8"Canción Ñ.wav");
    writeBytes(name, {1, 2, 3});
    FILE* f = ensemble::openUtf8File(name, "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fgetc(f), 1);
    std::fclose(f);

    EXPECT_EQ(ensemble::openUtf8File("", "rb"), nullptr);
    EXPECT_EQ(ensemble::openUtf8File(dir.path(), "rb"), nullptr);
    EXPECT_EQ(ensemble::openUtf8File(dir.file("missing.wav"), "rb"), nullptr);
    // A damaged name names no file (the bytes are not used as they are).
    writeBytes(dir.file("x\xFF.wav"), {1});
    EXPECT_EQ(ensemble::openUtf8File(dir.file("x\xFF.wav"), "rb"), nullptr);
}

TEST(FileAccess, IsSameFile) {
    TempDir dir;
    const std::string song = dir.file(u8"canción.wav");
    writeBytes(song, {1, 2, 3, 4});
    writeBytes(dir.file("copy.wav"), {1, 2, 3, 4});
    ASSERT_EQ(link(song.c_str(), dir.file("link.wav").c_str()), 0);
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);

    struct Case {
        std::string a, b;
        bool same;
    };
    const std::vector<Case> cases = {
        {dir.file("nothing.wav"), dir.file("nothing.wav"), true}, // equal text, no file
        {"", "", true},
        {song, dir.file("link.wav"), true},
        {song, dir.file(u8"sub/../canción.wav"), true},
        {song, dir.file("copy.wav"), false}, // equal contents, different files
        {song, dir.path(), false},           // a file and its folder
        {dir.path(), dir.path() + "/", false},
        {dir.file("nothing.wav"), song, false},
        {song, dir.file("nothing.wav"), false},
    };
    const size_t before = openDescriptors();
    for (const auto& c : cases)
        EXPECT_EQ(ensemble::isSameFile(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(openDescriptors(), before); // every stream opened was closed

    inFolder(dir.path(), [&] { EXPECT_TRUE(ensemble::isSameFile(u8"canción.wav", song)); });
}

TEST(FileAccess, OnlyRegularFilesOpenAndNothingWaitsForAPipe) {
    // A named pipe, a socket or a device given as a song or an export target
    // must neither block the caller (a pipe's open waits for a writer) nor
    // read or write as a file.
    TempDir dir;
    const std::string pipe = dir.file(u8"tubería.wav");
    hznonregular::makePipe(pipe);
    const hznonregular::BoundSocket sock(dir.file("socket.wav"));
    const std::string song = dir.file(u8"canción.wav");
    writeBytes(song, {1, 2, 3, 4});

    const hznonregular::PipeWatchdog watchdog(pipe, std::chrono::seconds(10));
    const size_t before = openDescriptors();
    for (const std::string& path : {pipe, dir.file("socket.wav"), std::string("/dev/zero")}) {
        for (const char* mode : {"rb", "wb"}) {
            FILE* f = ensemble::openUtf8File(path, mode);
            EXPECT_EQ(f, nullptr) << path << " " << mode;
            if (f != nullptr)
                std::fclose(f);
        }
        EXPECT_FALSE(ensemble::isSameFile(song, path)) << path;
        EXPECT_FALSE(ensemble::isSameFile(path, song)) << path;
    }
    EXPECT_TRUE(ensemble::isSameFile(pipe, pipe)); // equal text, nothing opened
    EXPECT_FALSE(watchdog.fired()) << "an open waited on the pipe";
    EXPECT_EQ(openDescriptors(), before);

    // A regular file still opens for both, and "wb" still empties it.
    FILE* f = ensemble::openUtf8File(song, "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(readBytes(song).empty());
}
