// SPDX-License-Identifier: GPL-3.0-or-later
// The fixture of the editor tests whose file dialogs a stand-in portal
// answers, run through each module: a private session bus for the whole test
// program, the plug-in (editor not open yet), and start(), which puts the
// stand-in file chooser on the bus and opens the editor.
#pragma once

#include "desktop_portal.h"
#include "hosted_editor.h"
#include "platform/file_uri.h"
#include "test_song.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace hzwin {

class PortalEditorTest : public ::testing::TestWithParam<Module> {
protected:
    static void SetUpTestSuite() { bus = std::make_unique<DesktopPortal>(DesktopPortal::kBusOnly); }
    static void TearDownTestSuite() { bus.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(bus->ready()) << bus->error();
        plugin = HostedEditor::create(GetParam());
    }

    void TearDown() override
    {
        plugin.reset();
        if (portal > 0)
            bus->stopService(portal, kPortalBusName);
    }

    // Starts the stand-in portal, which answers the editor's dialogs with
    // these files in turn, then the editor.
    void start(const std::vector<std::string>& chosenFiles)
    {
        std::vector<std::string> command = {HZ_FAKE_FILE_CHOOSER_PATH, dir.file("portal.log")};
        for (const std::string& file : chosenFiles)
            command.push_back(platform::fileUriFromAbsolutePath(file));
        portal = bus->startService(command, kPortalBusName);
        ASSERT_GT(portal, 0) << "the stand-in portal did not start";
        plugin->openEditor();
        plugin->run(200);
    }

    static inline std::unique_ptr<DesktopPortal> bus;
    pid_t portal = 0;
    hzhost::TempDir dir;
    std::unique_ptr<HostedEditor> plugin;
};

} // namespace hzwin
