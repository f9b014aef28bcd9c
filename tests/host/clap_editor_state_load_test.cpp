// SPDX-License-Identifier: GPL-3.0-or-later
// The open editor after the host loads a state that does not carry every
// parameter: it shows the values the plug-in holds, including those the user
// just set in the editor itself, and its next edit starts from them.
#include "clap_instance.h"
#include "dpf_state_blob.h"
#include "editor_session.h"
#include "halvorn_driver.h"
#include "module_under_test.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

using namespace hzhost;

namespace {

// The "REVERSA" toggle of the fresh 840 x 638 window, and a point of its
// face away from the label.
constexpr int kReverseX = 715, kReverseY = 239;
constexpr int kReverseFaceX = 630, kReverseFaceY = 230;
// Face colours of a button that is off and of one that is on.
constexpr uint32_t kButtonFace = 0x232D3A, kHighlightedFace = 0x5B3C21;

int distance(uint32_t a, uint32_t b)
{
    int d = 0;
    for (int shift : {16, 8, 0})
        d += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
    return d;
}

// Whether the editor draws the reverse toggle as on ("REVERSA: SI").
bool showsReverseOn(EditorSession& editor)
{
    const uint32_t face = editor.capture().pixel(kReverseFaceX, kReverseFaceY);
    return distance(face, kHighlightedFace) < distance(face, kButtonFace);
}

// Lets the editor idle and redraw until it shows reverse as `on`, or a
// deadline that a busy machine's slow redraws stay well within passes.
bool showsReverse(EditorSession& editor, bool on)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        editor.pump(50);
        if (showsReverseOn(editor) == on)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
    }
}

} // namespace

TEST(ClapEditorStateLoad, ShowsThePluginsValuesAfterAStateThatLacksSomeParameters)
{
    TestHost host;
    ClapInstance plugin(clapModuleUnderTest(), host);
    EditorSession editor(plugin);
    ASSERT_TRUE(showsReverse(editor, false));

    editor.click(kReverseX, kReverseY);
    ASSERT_EQ(plugin.paramValue(kHzReverse), 1.0) << "the click on the reverse toggle did not reach the plug-in";
    ASSERT_TRUE(showsReverse(editor, true));

    // A state with other parameters only: reverse keeps the user's value.
    DpfStateBlob blob;
    blob.parameter("tempo", "91");
    ASSERT_TRUE(plugin.loadState(blob.serialize()));
    ASSERT_EQ(plugin.paramValue(kHzReverse), 1.0);
    editor.pump(100);
    EXPECT_TRUE(showsReverse(editor, true)) << "the editor shows \"REVERSA: NO\" while the plug-in holds reverse on";

    // The next toggle starts from what the plug-in holds: it turns reverse off.
    editor.click(kReverseX, kReverseY);
    EXPECT_EQ(plugin.paramValue(kHzReverse), 0.0);
    EXPECT_TRUE(showsReverse(editor, false));
}
