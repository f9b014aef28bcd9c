// SPDX-License-Identifier: GPL-3.0-or-later
// Input events as CLAP allows a host to send them: an event outside the core
// namespace is no core event and changes nothing, whatever its type number,
// through process and through params.flush; every core event type is taken
// without a word on stderr, and the parameter values and notes in the same
// list still take effect.
#include "clap_instance.h"
#include "halvorn_driver.h"
#include "module_under_test.h"
#include "stderr_capture.h"
#include "test_song.h"

#include <gtest/gtest.h>

#include <vector>

using namespace hzhost;

namespace {

constexpr uint16_t kForeignSpace = 0xb33f;

std::vector<double> inputValues(const ClapInstance& plugin)
{
    std::vector<double> values;
    for (clap_id id = kHzStart; id <= kHzBypass; ++id)
        values.push_back(plugin.paramValue(id));
    return values;
}

// A value event for every input, each to a value other than its current one.
InputEvents everyInputChanged(const ClapInstance& plugin)
{
    InputEvents events;
    for (clap_id id = kHzStart; id <= kHzBypass; ++id) {
        const clap_param_info_t info = plugin.paramInfo(id);
        const double now = plugin.paramValue(id);
        events.paramValue(0, id, now == info.max_value ? info.min_value : info.max_value);
    }
    return events;
}

// One event of a core type the plug-in has no use for, well formed, at frame 0.
ClapEventStorage unusedCoreEvent(uint16_t type)
{
    ClapEventStorage e{};
    switch (type) {
    case CLAP_EVENT_TRANSPORT:
        e.header.size = sizeof(clap_event_transport_t);
        e.transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_IS_PLAYING;
        e.transport.tempo = 97.0;
        break;
    case CLAP_EVENT_PARAM_MOD:
        e.header.size = sizeof(clap_event_param_mod_t);
        e.mod.param_id = kHzOutput;
        e.mod.note_id = -1;
        e.mod.port_index = e.mod.channel = e.mod.key = -1;
        e.mod.amount = -20.0;
        break;
    case CLAP_EVENT_PARAM_GESTURE_BEGIN:
    case CLAP_EVENT_PARAM_GESTURE_END:
        e.header.size = sizeof(clap_event_param_gesture_t);
        e.gesture.param_id = kHzGate;
        break;
    case CLAP_EVENT_NOTE_CHOKE:
    case CLAP_EVENT_NOTE_END:
        e.header.size = sizeof(clap_event_note_t);
        e.note.note_id = -1;
        e.note.key = 60;
        break;
    case CLAP_EVENT_NOTE_EXPRESSION:
        e.header.size = sizeof(clap_event_note_expression_t);
        e.expression.note_id = -1;
        e.expression.key = 36;
        e.expression.value = 0.5;
        break;
    case CLAP_EVENT_MIDI_SYSEX:
        e.header.size = sizeof(clap_event_midi_sysex_t);
        break;
    case CLAP_EVENT_MIDI2:
        e.header.size = sizeof(clap_event_midi2_t);
        break;
    }
    e.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    e.header.type = type;
    return e;
}

// An active instance with four cuts to play (notes 36 to 39).
struct InstanceWithCuts {
    InstanceWithCuts()
    {
        writeTestSong(dir.file("song.wav"), 3.0);
        plugin.activate(48000.0, 1024);
        generateFourCuts(plugin, dir.file("song.wav"));
    }

    TempDir dir;
    TestHost host;
    ClapInstance plugin{clapModuleUnderTest(), host};
};

} // namespace

TEST(ClapCoreEvents, ValuesOfAnotherNamespaceChangeNoParameter)
{
    TestHost host;
    ClapInstance plugin(clapModuleUnderTest(), host);
    // params.flush while inactive, then process.
    for (const bool active : {false, true}) {
        SCOPED_TRACE(active ? "process" : "params.flush");
        if (active)
            plugin.activate(48000.0, 256);
        std::vector<double> expected = inputValues(plugin);

        InputEvents events = everyInputChanged(plugin).inSpace(kForeignSpace);
        // A core value in the same list still counts.
        expected[kHzTempo] = expected[kHzTempo] == 91.0 ? 92.0 : 91.0;
        events.paramValue(0, kHzTempo, expected[kHzTempo]);
        if (active)
            plugin.process(256, events);
        else
            plugin.flushParams(events);

        EXPECT_EQ(inputValues(plugin), expected);
    }
}

TEST(ClapCoreEvents, NotesOfAnotherNamespaceAreNotPlayed)
{
    InstanceWithCuts cuts;
    const InputEvents notes = InputEvents().midi(0, 0x90, 36, 100).noteOn(0, 37, 0.8);

    EXPECT_EQ(cuts.plugin.render(4096, notes.inSpace(kForeignSpace)).peak(), 0.0f);
    // The same notes in the core namespace sound.
    EXPECT_GT(cuts.plugin.render(4096, notes).peak(), 0.01f);
}

TEST(ClapCoreEvents, EveryCoreTypeIsTakenSilentlyBesideTheValuesAndNotes)
{
    InstanceWithCuts cuts;
    InputEvents events;
    for (const uint16_t type : {CLAP_EVENT_PARAM_GESTURE_BEGIN, CLAP_EVENT_TRANSPORT, CLAP_EVENT_PARAM_MOD,
                                CLAP_EVENT_NOTE_CHOKE, CLAP_EVENT_NOTE_END, CLAP_EVENT_NOTE_EXPRESSION,
                                CLAP_EVENT_MIDI_SYSEX, CLAP_EVENT_MIDI2, CLAP_EVENT_PARAM_GESTURE_END})
        events.event(unusedCoreEvent(type));
    // Between them: a value and a note, as a host sends a touched control while a pad plays.
    events.paramValue(0, kHzGate, 1.0).noteOn(0, 36, 0.8).event(unusedCoreEvent(CLAP_EVENT_PARAM_GESTURE_END));

    StderrCapture stderrText;
    const ProcessedAudio out = cuts.plugin.process(1024, events);
    cuts.plugin.flushParams(events);
    const std::string said = stderrText.text();

    EXPECT_EQ(said, "");
    EXPECT_EQ(cuts.plugin.paramValue(kHzGate), 1.0);
    EXPECT_GT(out.peak(), 0.01f) << "the note beside them did not sound";
    EXPECT_LE(out.peak(), 1.0f);
}
