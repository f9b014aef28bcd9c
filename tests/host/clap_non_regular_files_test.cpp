// SPDX-License-Identifier: GPL-3.0-or-later
// Songs and export targets that are no regular file (a named pipe, a socket,
// a device) or a file the user protected: refused with the user's message,
// without the worker ever waiting on them, so later requests still run and
// the instance can be destroyed.
#include "clap_instance.h"
#include "halvorn_driver.h"
#include "module_under_test.h"
#include "non_regular_files.h"
#include "test_song.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

using namespace hzhost;
using hznonregular::BoundSocket;
using hznonregular::PipeWatchdog;

namespace {

// Longer than any step takes when nothing waits on the pipe; the waits for
// the status are longer still, so a worker stuck on the pipe is released
// (and the test fails) before they give up.
constexpr std::chrono::seconds kPipeDeadline{20};
constexpr int kStatusTimeoutMs = 40000;

std::vector<std::string> namesIn(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string contentsOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(ClapNonRegularFiles, SongsThatAreNoRegularFileAreRefusedWithoutWaiting)
{
    TempDir dir;
    const std::string pipe = dir.file(u8"tubería 100%.mp3");
    hznonregular::makePipe(pipe);
    const BoundSocket socket(dir.file("enchufe.wav"));
    const std::string song = dir.file(u8"canción 100%.wav");
    writeTestSong(song, 2.0);

    TestHost host;
    auto plugin = std::make_unique<ClapInstance>(clapModuleUnderTest(), host);
    plugin->activate(48000.0, 512);

    const PipeWatchdog watchdog(pipe, kPipeDeadline);
    for (const std::string& path : {pipe, dir.file("enchufe.wav"), std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        setState(*plugin, "source", path);
        EXPECT_EQ(waitWhileBusy(*plugin, kStatusTimeoutMs), kHzError);
        EXPECT_EQ(readInfo(*plugin).message, "No se pudo abrir el audio. Localiza el archivo de nuevo.");
    }

    // The worker is free for the next request.
    setState(*plugin, "source", song);
    EXPECT_EQ(waitWhileBusy(*plugin, kStatusTimeoutMs), kHzReady) << readInfo(*plugin).raw;
    EXPECT_NEAR(plugin->paramValue(kHzDuration), 2.0, 1e-4);

    // And the instance goes away (its destructor joins the worker).
    plugin.reset();
    EXPECT_FALSE(watchdog.fired()) << "the plug-in waited on the named pipe";
}

TEST(ClapNonRegularFiles, ExportsKeepTargetsThatAreNoRegularOrWritableFile)
{
    TempDir dir;
    const std::string song = dir.file(u8"canción.wav");
    writeTestSong(song, 3.0);
    const std::string pipe = dir.file(u8"tubería.wav");
    hznonregular::makePipe(pipe);
    const BoundSocket socket(dir.file("enchufe.wav"));
    const std::string locked = dir.file(u8"protegido ñ.wav");
    std::ofstream(locked) << "RIFF de antes";
    ASSERT_EQ(chmod(locked.c_str(), 0444), 0);

    TestHost host;
    auto plugin = std::make_unique<ClapInstance>(clapModuleUnderTest(), host);
    plugin->activate(48000.0, 512);
    setState(*plugin, "source", song);
    ASSERT_EQ(waitWhileBusy(*plugin, kStatusTimeoutMs), kHzReady) << readInfo(*plugin).raw;
    setParams(*plugin, {{kHzStart, 0.0}, {kHzEnd, 1.0}, {kHzSourceBpm, 120}});
    setState(*plugin, "generate", "1");
    ASSERT_EQ(waitWhileBusy(*plugin, 60000), kHzGenerated) << readInfo(*plugin).raw;

    const PipeWatchdog watchdog(pipe, kPipeDeadline);
    const std::vector<std::string> before = namesIn(dir.path());
    struct Case {
        const char* key;
        std::string target;
        const char* message;
    };
    const Case cases[] = {
        {"export", pipe, "No se completo la exportacion; el archivo anterior se ha conservado."},
        {"export", dir.file("enchufe.wav"), "No se completo la exportacion; el archivo anterior se ha conservado."},
        {"export", locked, "No se completo la exportacion; el archivo anterior se ha conservado."},
        {"cuts", pipe, "Elige una carpeta NUEVA; no se reemplazan carpetas existentes."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.target);
        setState(*plugin, c.key, c.target);
        EXPECT_EQ(waitWhileBusy(*plugin, kStatusTimeoutMs), kHzError);
        EXPECT_EQ(readInfo(*plugin).message, c.message);
        EXPECT_EQ(namesIn(dir.path()), before); // nothing new, nothing gone
    }
    struct stat info {};
    EXPECT_EQ(lstat(pipe.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_TRUE(contentsOf(locked) == "RIFF de antes") << "the protected file was replaced";

    // A target name of 244 bytes is valid, so the export must succeed.
    std::string longName = u8"Exportación ñ ";
    longName += std::string(240 - longName.size(), 'x') + ".wav";
    EXPECT_EQ(longName.size(), 244u);
    setState(*plugin, "export", dir.file(longName));
    EXPECT_EQ(waitWhileBusy(*plugin, kStatusTimeoutMs), kHzExported) << readInfo(*plugin).raw;
    EXPECT_EQ(contentsOf(dir.file(longName)).substr(0, 4), "RIFF");
    EXPECT_EQ(namesIn(dir.path()).size(), before.size() + 1);

    plugin.reset();
    EXPECT_FALSE(watchdog.fired()) << "the plug-in waited on the named pipe";
}
