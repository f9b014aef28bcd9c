// SPDX-License-Identifier: GPL-3.0-or-later
// A CLAP host that names parameters the plug-in never declared: parameter
// events with such ids, in a process call or in params.flush, are ignored
// (the events around them still apply), and the params queries say the id
// does not exist. Each case runs in a child process, so a crash or a write
// out of bounds that brings the module down fails the case instead of the
// whole program.
#include "child_checks.h"
#include "clap_instance.h"
#include "halvorn_driver.h"
#include "module_under_test.h"

#include <gtest/gtest.h>

using namespace hzhost;

namespace {

struct HostileCase {
    clap_id id;
    bool viaFlush;  // params.flush outside processing, else a process call
};

// Runs in the child: exits 0 when the plug-in came through unharmed, else
// says what went wrong on stderr and exits 1.
[[noreturn]] void sendUnknownId(const HostileCase& c)
{
    ChildChecks child;

    TestHost host;
    ClapInstance plugin(clapModuleUnderTest(), host);
    if (!c.viaFlush)
        plugin.activate();

    InputEvents in;
    in.paramValue(0, kHzTempo, 91).paramValue(0, c.id, 0.5).paramValue(0, kHzPitch, 3);
    const OutputEvents out = c.viaFlush ? plugin.flushParams(in) : plugin.process(64, in).events;

    if (plugin.paramValue(kHzTempo) != 91 || plugin.paramValue(kHzPitch) != 3)
        child.fail("the known parameters around the unknown id were not applied");
    for (const ParamChange& change : out.paramValues())
        if (change.id == c.id)
            child.fail("the host was told about the unknown id");

    const auto* params = plugin.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    double value = 0.0;
    char text[64] = {};
    clap_param_info_t info{};
    if (params->get_value(plugin.plugin(), c.id, &value))
        child.fail("get_value answered for the unknown id");
    if (params->get_info(plugin.plugin(), c.id, &info))
        child.fail("get_info answered for an index past the last parameter");
    if (params->value_to_text(plugin.plugin(), c.id, 0.5, text, sizeof text))
        child.fail("value_to_text answered for the unknown id");
    if (params->text_to_value(plugin.plugin(), c.id, "0.5", &value))
        child.fail("text_to_value answered for the unknown id");

    // Processing goes on normally afterwards.
    if (!c.viaFlush && plugin.process(256).frames() != 256)
        child.fail("the next block failed");

    child.exit();
}

} // namespace

TEST(ClapUnknownIds, ParameterEventsWithUndeclaredIdsAreIgnored)
{
    // The child starts afresh (no threads of the parent's around the fork).
    GTEST_FLAG_SET(death_test_style, "threadsafe");

    const HostileCase cases[] = {
        {kHzParamCount, false}, {CLAP_INVALID_ID, false}, {100000000, false},
        {kHzParamCount, true},  {CLAP_INVALID_ID, true},  {100000000, true},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << (c.viaFlush ? " via params.flush" : " via process"));
        EXPECT_EXIT(sendUnknownId(c), testing::ExitedWithCode(0), "");
    }
}
