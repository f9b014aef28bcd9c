// The portal's answers that the real portal rarely or never gives, from a
// stand-in portal on the session bus, read by the real module: every escape
// of a file URI is decoded exactly once, a URI that names no local file is
// taken as a cancel, and the save dialogs ask with their suggested names.
#include "desktop_portal.h"
#include "dialog_buttons.h"
#include "editor_driver.h"
#include "halvorn_driver.h"
#include "module_under_test.h"
#include "platform/file_uri.h"
#include "test_song.h"
#include "text_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

using namespace hzhost;
using hzwin::EditorDriver;
using namespace hzwin;

namespace fs = std::filesystem;

namespace {

// The file URI the portal hands on for `path`, with its escapes in upper- or
// lower-case hex. Every '%' of the encoded URI starts an escape.
std::string fileUri(const std::string& path, bool lowerHex = false)
{
    std::string uri = platform::fileUriFromAbsolutePath(path);
    if (lowerHex)
        for (size_t at = uri.find('%'); at != std::string::npos; at = uri.find('%', at + 1))
            for (size_t digit = at + 1; digit <= at + 2; ++digit)
                uri[digit] = static_cast<char>(std::tolower(static_cast<unsigned char>(uri[digit])));
    return uri;
}

class EditorPortalAnswers : public ::testing::Test {
protected:
    static void SetUpTestSuite() { bus = std::make_unique<hzwin::DesktopPortal>(hzwin::DesktopPortal::kBusOnly); }
    static void TearDownTestSuite() { bus.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(bus->ready()) << bus->error();
        plugin.activate(48000.0, 256);
    }

    void TearDown() override
    {
        driver.reset();
        editor.reset();
        if (portal > 0)
            bus->stopService(portal, kPortalBusName);
    }

    // Starts the stand-in portal with its answers, then the editor.
    void start(const std::vector<std::string>& answers)
    {
        std::vector<std::string> command = {HZ_FAKE_FILE_CHOOSER_PATH, log};
        command.insert(command.end(), answers.begin(), answers.end());
        portal = bus->startService(command, kPortalBusName);
        ASSERT_GT(portal, 0) << "the stand-in portal did not start";
        editor = std::make_unique<EditorSession>(plugin);
        driver = std::make_unique<EditorDriver>(*editor, plugin);
        driver->run(200);
    }

    // Presses a button, waits for the stand-in to answer and gives the
    // editor time to take the answer.
    void ask(Point button)
    {
        const size_t calls = lineCount(log);
        driver->click(button.x, button.y);
        ASSERT_TRUE(driver->runUntil([&] { return lineCount(log) > calls; }, 10000)) << "the portal was not asked";
        driver->run(500);
    }

    std::string source()
    {
        const DpfStateBlob saved = savedState(plugin);
        const std::string* value = saved.findState("source");
        return value != nullptr ? *value : std::string();
    }

    static std::unique_ptr<hzwin::DesktopPortal> bus;
    pid_t portal = 0;
    TempDir dir;
    std::string log = dir.file("portal.log");
    TestHost host;
    ClapInstance plugin{clapModuleUnderTest(), host};
    std::unique_ptr<EditorSession> editor;
    std::unique_ptr<EditorDriver> driver;
};

std::unique_ptr<hzwin::DesktopPortal> EditorPortalAnswers::bus;

TEST_F(EditorPortalAnswers, FileUrisAreDecodedOnceAndOnlyLocalFilesAccepted)
{
    fs::create_directory(dir.file("Música"));
    const std::string first = dir.file("Música/canción ¿qué? 100%41 #1.wav");
    const std::string second = dir.file("año ñandú.wav");
    const std::string other = dir.file("otra.wav");
    for (const std::string& song : {first, second, other})
        writeTestSong(song, 2.0, 48000, 120.0);
    const std::string otherUri = fileUri(other);

    const struct {
        const char* what;
        std::string uri;
        std::string source; // the song loaded afterwards
    } cases[] = {
        {"upper-case escapes, '%' kept as written", fileUri(first), first},
        {"lower-case escapes", fileUri(second, true), second},
        {"a host part", "file://equipo" + otherUri.substr(7), second},
        {"another scheme", "sftp://equipo" + otherUri.substr(7), second},
        {"a file URI inside another", "sftp://equipo/" + otherUri, second},
        {"a fragment", otherUri + "#1", second},
        {"a query", otherUri + "?x=1", second},
        {"a malformed escape", otherUri + "%2", second},
        {"an escape that is not hex", fileUri(dir.path()) + "/otra%G1.wav", second},
        {"an escaped NUL", otherUri + "%00.wav", second},
    };
    std::vector<std::string> answers;
    for (const auto& c : cases)
        answers.push_back(c.uri);
    start(answers);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ask(kLoadButton);
        EXPECT_EQ(source(), c.source);
    }
    EXPECT_TRUE(driver->runUntil([&] { return driver->status() == kHzReady; })) << readInfo(plugin).message;
}

TEST_F(EditorPortalAnswers, SaveDialogsAskWithTheirSuggestedNames)
{
    start({});
    ask(kLoadButton);
    ask(kExportWavButton);
    ask(kExportCutsButton);
    EXPECT_EQ(readFile(log), "OpenFile Cargar cancion WAV o MP3 current_name=\n"
                             "SaveFile Exportar propuesta WAV current_name=Halvorn-Zandorelle.wav\n"
                             "SaveFile Exportar cortes a una carpeta NUEVA current_name=Halvorn-Zandorelle-Cortes\n");
    // Every answer was a cancel: nothing reached the plug-in.
    EXPECT_EQ(source(), "");
}

} // namespace
