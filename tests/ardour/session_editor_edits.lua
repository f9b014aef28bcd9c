-- Ardour's headless Lua session (ardour7-lua) with the VST3 module: a song,
-- then a selection dragged on the waveform, knobs turned and buttons pressed,
-- each as the plug-in's editor reports it to Ardour (gestures with values
-- through the component handler, editor_edits.cpp); the session saved,
-- closed and reopened must come back with every input parameter and the
-- song as they were, in Ardour and in the plug-in's own state.
-- Run by run_session_test.sh (private home, environment):
--   HZ_PHASE        "create" or "reopen"
--   HZ_SESSION_DIR  folder of the session (must not exist for "create")
--   HZ_PRESET_DIR   the plug-in's .vstpreset folder under that home
--   HZ_SONG         the song (a WAV of 6 seconds)
-- Prints "ARDOUR-SESSION-TEST: OK" at the end; any failure exits with 1.

local hz = dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "session_common.lua")
local check, value, cycles, await = hz.check, hz.value, hz.cycles, hz.await
local STEP_SECONDS, song = hz.STEP_SECONDS, hz.song

local TRACK = "Pista"
local SONG_PRESET = "Cancion"
local CHECK_PRESET = "Comprobacion"
local session_name = "Sesion"
-- The selection the user drags, and the song's length.
local START, END, SONG_SECONDS = 2.0, 5.5, 6.0
-- Knobs dragged and buttons pressed, with the values each gesture sends.
local EDITS = {
  {"Afinacion", {1, 2, 3}},
  {"BPM de tu beat", {96, 91}},
  {"Color", {10, 25}},
  {"Salida", {-9, -6}},
  {"Modo", {2}},
  {"Cortes", {2}},
  {"Reversa", {1}},
  {"Repetir", {0}},
}
-- Every input parameter: its title in Ardour and its key in the plug-in's state.
local INPUTS = {{"Inicio", "start"}, {"Fin", "end"}, {"BPM del fragmento", "source_bpm"},
  {"BPM de tu beat", "tempo"}, {"Afinacion", "pitch"}, {"Cortes", "slices"}, {"Modo", "mode"},
  {"Propuesta", "variation"}, {"Otra variante", "seed"}, {"Fundidos", "fade"},
  {"Duracion del corte", "length"}, {"Reversa", "reverse"}, {"Color", "tone"}, {"Salida", "output"},
  {"Escuchar", "play"}, {"Repetir", "loop"}, {"Seguir nota MIDI", "gate"}, {"Silenciar", "bypass"}}

local plugin

-- One call of the editor's edit controller into Ardour's component handler
-- ("begin", "perform" with a value, "end"), made by the preloaded library.
local function edit(call, label, v)
  local path = "/hz-editor-edit/" .. call .. "/" .. label .. (v ~= nil and ("/" .. string.format("%.9g", v)) or "")
  local file = io.open(path)
  check(file ~= nil, call .. " " .. label .. " was refused")
  file:close()
end

local function create()
  -- The song reaches the plug-in as its "source" state, nothing else.
  hz.write_vstpreset(SONG_PRESET, hz.dpf_blob(nil, {{"source", song}}, nil))

  plugin = hz.new_session(session_name, TRACK)

  local record = plugin:preset_by_label(SONG_PRESET)
  check(record ~= nil and record.valid, "Ardour lists no preset " .. SONG_PRESET)
  check(plugin:load_preset(record), "Ardour could not load the song preset")
  await("Estado", 1, 20, "loading the song")
  check(math.abs(value("Duracion audio") - SONG_SECONDS) < 0.01, "song length " .. value("Duracion audio"))

  -- A drag on the waveform from START to END: press (both gestures begin),
  -- motion events each sending start and end, release (both end).
  edit("begin", "Inicio")
  edit("begin", "Fin")
  for step = 1, 8 do
    edit("perform", "Inicio", START)
    edit("perform", "Fin", START + (END - START) * step / 8)
    cycles(2)
  end
  edit("end", "Inicio")
  edit("end", "Fin")
  await("Inicio", START, STEP_SECONDS, "after the drag")
  await("Fin", END, STEP_SECONDS, "after the drag")
  for _, e in ipairs(EDITS) do
    edit("begin", e[1])
    for _, v in ipairs(e[2]) do
      edit("perform", e[1], v)
      cycles(2)
    end
    edit("end", e[1])
    await(e[1], e[2][#e[2]], STEP_SECONDS, "after the edit")
  end

  -- What Ardour shows now, for the reopened session to match.
  local labels = {}
  for _, input in ipairs(INPUTS) do labels[#labels + 1] = input[1] end
  hz.save_values_and_session(labels)
end

local function reopen()
  check(load_session(hz.session_dir, session_name) ~= nil, "the session did not reopen")
  plugin = hz.attach(TRACK)
  await("Estado", 1, 20, "loading the song of the reopened session")
  -- Whatever the restore and the load still report arrives within a few blocks.
  cycles(50)

  local saved = hz.saved_values()
  check(saved["Inicio"] == START and saved["Fin"] == END, "the selection was not saved as dragged")
  for _, input in ipairs(INPUTS) do
    local v = saved[input[1]]
    check(v ~= nil, "no saved value for " .. input[1])
    check(math.abs(value(input[1]) - v) < 1e-3,
      string.format("reopened: Ardour shows %s %g, saved %g", input[1], value(input[1]), v))
  end
  -- The plug-in's own state, as a save now writes it.
  check(plugin:save_preset(CHECK_PRESET) ~= nil, "Ardour could not save a preset")
  local path = hz.preset_dir .. "/" .. CHECK_PRESET .. ".vstpreset"
  for _, input in ipairs(INPUTS) do
    local v = tonumber(hz.saved_field(path, "__dpf_parameters_begin__", input[2]))
    check(v ~= nil and math.abs(v - saved[input[1]]) < 1e-3,
      string.format("reopened: the plug-in's state holds %s %s, saved %g", input[2], tostring(v), saved[input[1]]))
  end
  local source = hz.saved_field(path, "__dpf_state_begin__", "source")
  check(source == song, "reopened: the plug-in's song is " .. tostring(source))
end

hz.run({create = create, reopen = reopen})
