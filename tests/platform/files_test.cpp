// SPDX-License-Identifier: GPL-3.0-or-later
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/files.h"
#include "platform/text_utf16.h"
#include "tests/engine/test_files.h"
#include "tests/host/non_regular_files.h"

using namespace hztest;

namespace {

// Converts with the lenient converter, so a malformed UTF-8 path would reach the call with
// replacement characters instead of failing here.
std::u16string wide(const std::string& s) { return platform::utf8ToUtf16(s.c_str()); }

} // namespace

// A folder is refused in both read and write mode, and so is an empty name, while a file whose
// name holds non-ASCII letters still opens, writes and syncs.
TEST(PlatformFiles, OpenFileRefusesFolders) {
    TempDir dir;
    EXPECT_EQ(platform::openFile(wide(dir.path()), u"rb"), nullptr);
    EXPECT_EQ(platform::openFile(wide(dir.path()), u"wb"), nullptr);
    EXPECT_EQ(platform::openFile(u"", u"rb"), nullptr);

    const std::string name = dir.file(u8"Pista ñú.wav");
    FILE* f = platform::openFile(wide(name), u"wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fputs("abc", f), 1);
    EXPECT_TRUE(platform::syncStream(f));
    std::fclose(f);
    // The bytes are read back by name after fclose, so the check sees what reached the file rather
    // than what sat in the stream's buffer.
    EXPECT_EQ(readBytes(name), (Bytes{'a', 'b', 'c'}));
}

TEST(PlatformFiles, IdentityFollowsTheFileNotTheName) {
    TempDir dir;
    writeBytes(dir.file("a"), {1});
    writeBytes(dir.file("b"), {1});
    // A hard link is a second name for the same file, so its identity must match that of a, while
    // b holds the same single byte and must still differ: identity comes from neither the name nor
    // the content.
    ASSERT_EQ(link(dir.file("a").c_str(), dir.file("hard").c_str()), 0);
    // The returned FileIdentity is a value, and it is compared only after every stream opened for
    // it has been closed.
    auto idOf = [&](const char* name) {
        FILE* f = platform::openFile(wide(dir.file(name)), u"rb");
        platform::FileIdentity id;
        EXPECT_TRUE(platform::fileIdentity(f, id));
        std::fclose(f);
        return id;
    };
    EXPECT_EQ(idOf("a"), idOf("hard"));
    EXPECT_FALSE(idOf("a") == idOf("b"));
    platform::FileIdentity id;
    EXPECT_FALSE(platform::fileIdentity(nullptr, id));
}

// After the replace, target holds new's two bytes and the name new is gone, so the folder lists a
// single entry.
TEST(PlatformFiles, ReplaceRemoveAndCreate) {
    TempDir dir;
    writeBytes(dir.file("new"), {1, 2});
    writeBytes(dir.file("target"), {9});
    EXPECT_TRUE(platform::replaceFile(wide(dir.file("new")), wide(dir.file("target"))));
    EXPECT_EQ(readBytes(dir.file("target")), (Bytes{1, 2}));
    EXPECT_EQ(dir.names(), std::vector<std::string>{"target"});

    // A folder is never replaced by a file.
    ASSERT_TRUE(platform::createDirectory(wide(dir.file(u8"Cortes ñ"))));
    writeBytes(dir.file("new"), {3});
    // The refused replace leaves the folder in place and the source file still holding its byte 3.
    EXPECT_FALSE(platform::replaceFile(wide(dir.file("new")), wide(dir.file(u8"Cortes ñ"))));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file(u8"Cortes ñ")));
    EXPECT_EQ(readBytes(dir.file("new")), Bytes{3});

    EXPECT_FALSE(platform::createDirectory(wide(dir.file(u8"Cortes ñ")))); // exists
    EXPECT_FALSE(platform::createDirectory(wide(dir.file("target"))));     // a file is there
    EXPECT_FALSE(platform::createDirectory(wide(dir.file("no/such"))));    // no parent

    // The first remove succeeds, and the second fails because the name is already gone.
    EXPECT_TRUE(platform::removeFile(wide(dir.file("new"))));
    EXPECT_FALSE(platform::removeFile(wide(dir.file("new"))));
    EXPECT_FALSE(platform::removeFile(wide(dir.file(u8"Cortes ñ")))); // not a folder
    EXPECT_EQ(dir.names(), (std::vector<std::string>{u8"Cortes ñ", "target"}));
}

TEST(PlatformFiles, OpenWaitsForALeasedFileUntilItsHolderGivesItUp) {
    // Another program's lease (a file server's, say) is the one thing an
    // open waits for: the holder is asked to give it up, and then it opens.
    TempDir dir;
    hznonregular::LeasedFile held(dir.file(u8"compartida ñ.wav"), "abc");
    // returned is atomic because the loop below polls it while the opener thread writes it; f is
    // read only after join.
    std::atomic<bool> returned{false};
    FILE* f = nullptr;
    std::thread opener([&] {
        f = platform::openFile(wide(held.path()), u"rb");
        returned = true;
    });
    // The loop ends when the holder sees the request to give up the lease, when the open returns,
    // or after ten seconds; if the open returned first, the next check fails.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!held.awaited() && !returned && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(returned.load()) << "the open did not wait for the lease";
    // Releasing the lease lets the waiting open finish, and join must come before f is used.
    held.release();
    opener.join();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fgetc(f), 'a');
    std::fclose(f);
}
