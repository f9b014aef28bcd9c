// SPDX-License-Identifier: GPL-3.0-or-later
// The editor opened by a CLAP host on X11 (a private Xvfb when DISPLAY is
// unset): it embeds, draws something other than a blank window, follows a
// host resize, takes pointer input and closes cleanly, more than once.
#include "clap_instance.h"
#include "editor_session.h"
#include "module_under_test.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace hzhost;

TEST(ClapEditor, OpensDrawsAndClosesTwice)
{
    TestHost host;
    ClapInstance plugin(clapModuleUnderTest(), host);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EditorSession editor(plugin);
        EXPECT_EQ(editor.width(), 840u);
        EXPECT_EQ(editor.height(), 638u);
        EXPECT_GE(host.timerCount(), 1u) << "the editor registered no idle timer";

        const ScreenImage image = editor.capture();
        ASSERT_EQ(image.width, 840);
        ASSERT_EQ(image.height, 638);
        EXPECT_GT(image.distinctColors(), 16u) << "the window looks blank";
        EXPECT_GT(image.fractionNot(0x000000), 0.5) << "mostly black: the editor did not draw";

        const std::string png = screenshotFile("editor-window.png");
        editor.screenshot(png);
        EXPECT_GT(std::filesystem::file_size(png), 1000u);
    }
    EXPECT_EQ(host.timerCount(), 0u) << "closing the editor left its timer registered";
}

TEST(ClapEditor, FollowsAHostResizeAndTakesPointerInput)
{
    TestHost host;
    ClapInstance plugin(clapModuleUnderTest(), host);
    EditorSession editor(plugin);

    ASSERT_TRUE(editor.resize(1050, 900));
    // The aspect ratio is kept: the height follows the width.
    EXPECT_EQ(editor.width(), 1050u);
    EXPECT_NEAR(double(editor.height()), 1050.0 * 638.0 / 840.0, 2.0);
    editor.pump(200);
    const ScreenImage image = editor.capture();
    EXPECT_EQ(image.width, int(editor.width()));
    EXPECT_GT(image.fractionNot(0x000000), 0.5) << "the resized editor did not fill its window";

    // Pointer traffic anywhere in the window must be harmless.
    editor.moveTo(10, 10);
    editor.drag(100, 300, 400, 320);
    editor.scroll(200, 200, 2);
    editor.scroll(200, 200, -2);
    editor.pump(100);
    EXPECT_GT(editor.capture().distinctColors(), 16u);
}

TEST(ClapEditor, AClickReachesThePluginAndTheHost)
{
    TestHost host;
    ClapInstance plugin(clapModuleUnderTest(), host);
    plugin.activate();
    EditorSession editor(plugin);
    ASSERT_EQ(plugin.paramValue(15), 1.0);

    // The "REPETIR: SI" toggle of the fresh 840 x 638 window.
    editor.clearHostEvents();
    editor.click(273, 498);
    editor.pump(100);
    EXPECT_EQ(plugin.paramValue(15), 0.0) << "the click on the loop toggle did not reach the plug-in";

    bool begun = false, ended = false, valueSent = false;
    for (const ClapEventStorage& e : editor.hostEvents().events()) {
        if (e.header.type == CLAP_EVENT_PARAM_GESTURE_BEGIN && e.gesture.param_id == 15)
            begun = true;
        if (e.header.type == CLAP_EVENT_PARAM_GESTURE_END && e.gesture.param_id == 15)
            ended = true;
        if (e.header.type == CLAP_EVENT_PARAM_VALUE && e.param.param_id == 15 && e.param.value == 0.0)
            valueSent = true;
    }
    EXPECT_TRUE(begun && valueSent && ended) << "the host did not hear the edit with its gesture";
}
