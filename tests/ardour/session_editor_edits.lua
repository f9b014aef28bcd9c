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

local PLUGIN = "Halvorn Zandorelle"
local TRACK = "Pista"
local SONG_PRESET = "Cancion"
local CHECK_PRESET = "Comprobacion"
local STEP_SECONDS = 5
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

local function now() return ARDOUR.LuaAPI.monotonic_time() / 1e6 end
local started = now()

local function fail(text)
  print(string.format("FAIL after %.1f s: %s", now() - started, text))
  io.flush()
  os.exit(1)
end

local function check(condition, text)
  if not condition then fail(text) end
end

local function env(name)
  local value = os.getenv(name)
  check(value ~= nil and value ~= "", name .. " is not set")
  return value
end

local phase = env("HZ_PHASE")
local session_dir = env("HZ_SESSION_DIR")
local preset_dir = env("HZ_PRESET_DIR")
local song = env("HZ_SONG")
local session_name = "Sesion"
local values_file = session_dir .. "/hz-saved-values.txt"

local info = ARDOUR.LuaAPI.new_plugin_info(PLUGIN, ARDOUR.PluginType.VST3)
check(not info:isnil(), "Ardour's scan did not find the VST3 module")

local insert, plugin, index

local function attach()
  local track = Session:route_by_name(TRACK)
  check(not track:isnil(), "the track is missing")
  local p = track:nth_plugin(0)
  check(not p:isnil(), "the plug-in is missing from the track")
  insert = p:to_insert()
  plugin = insert:plugin(0)
  index = {}
  for i = 0, plugin:parameter_count() - 1 do index[plugin:parameter_label(i)] = i end
end

local function value(label)
  check(index[label] ~= nil, "no parameter " .. label)
  return (ARDOUR.LuaAPI.get_plugin_insert_param(insert, index[label], true))
end

local function cycles(n) ARDOUR.LuaAPI.wait_for_process_callback(n, 200000 * n) end

local function await(label, expected, seconds, what)
  local deadline = now() + seconds
  while math.abs(value(label) - expected) > 1e-3 do
    if now() > deadline then
      fail(string.format("%s: %s is %g in Ardour, expected %g", what, label, value(label), expected))
    end
    cycles(1)
  end
end

-- The component's state as DPF writes it, from a .vstpreset Ardour saved:
-- the value of `key` in the section that begins with `section`.
local function saved_field(path, section, key)
  local file = io.open(path, "rb")
  if file == nil then return nil end
  local blob = file:read("a"):sub(49)
  file:close()
  local begin = blob:find(section .. "\0", 1, true)
  if begin == nil then return nil end
  local pos = begin + #section + 1
  while true do
    local key_end = blob:find("\0", pos, true)
    if key_end == nil then return nil end
    local value_end = blob:find("\0", key_end + 1, true)
    if value_end == nil then return nil end
    local k = blob:sub(pos, key_end - 1)
    if k:find("_end__$") then return nil end
    if k == key then return blob:sub(key_end + 1, value_end - 1) end
    pos = value_end + 1
  end
end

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
  local blob = "__dpf_state_begin__\0source\0" .. song .. "\0__dpf_state_end__\0\xfe\0"
  local file = io.open(preset_dir .. "/" .. SONG_PRESET .. ".vstpreset", "wb")
  check(file ~= nil, "cannot write the song preset")
  file:write(string.pack("<c4i4c32i8", "VST3", 1, info.unique_id, 48 + #blob) .. blob
    .. string.pack("<c4i4c4i8i8", "List", 1, "Comp", 48, #blob))
  file:close()

  check(create_session(session_dir, session_name, 48000) ~= nil, "the session was not created")
  local tracks = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
    ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, ARDOUR.PluginInfo(), nil, nil, 1,
    TRACK, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
  check(tracks:size() == 1, "no MIDI track")
  local proc = ARDOUR.LuaAPI.new_plugin(Session, PLUGIN, ARDOUR.PluginType.VST3, "")
  check(not proc:isnil(), "the plug-in was not instantiated")
  check(tracks:front():add_processor_by_index(proc, 0, nil, true) == 0, "the plug-in was not added")
  attach()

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

  -- What Ardour shows now goes to a file, for the reopened session to match.
  local file = io.open(values_file, "w")
  for _, input in ipairs(INPUTS) do file:write(string.format("%s=%.9g\n", input[1], value(input[1]))) end
  file:close()
  check(Session:save_state("", false, false, false, false, false) == 0, "the session was not saved")
end

local function reopen()
  check(load_session(session_dir, session_name) ~= nil, "the session did not reopen")
  attach()
  await("Estado", 1, 20, "loading the song of the reopened session")
  -- Whatever the restore and the load still report arrives within a few blocks.
  cycles(50)

  local saved = {}
  for line in io.lines(values_file) do
    local label, v = line:match("^(.-)=(.*)$")
    saved[label] = tonumber(v)
  end
  check(saved["Inicio"] == START and saved["Fin"] == END, "the selection was not saved as dragged")
  for _, input in ipairs(INPUTS) do
    local v = saved[input[1]]
    check(v ~= nil, "no saved value for " .. input[1])
    check(math.abs(value(input[1]) - v) < 1e-3,
      string.format("reopened: Ardour shows %s %g, saved %g", input[1], value(input[1]), v))
  end
  -- The plug-in's own state, as a save now writes it.
  check(plugin:save_preset(CHECK_PRESET) ~= nil, "Ardour could not save a preset")
  local path = preset_dir .. "/" .. CHECK_PRESET .. ".vstpreset"
  for _, input in ipairs(INPUTS) do
    local v = tonumber(saved_field(path, "__dpf_parameters_begin__", input[2]))
    check(v ~= nil and math.abs(v - saved[input[1]]) < 1e-3,
      string.format("reopened: the plug-in's state holds %s %s, saved %g", input[2], tostring(v), saved[input[1]]))
  end
  local source = saved_field(path, "__dpf_state_begin__", "source")
  check(source == song, "reopened: the plug-in's song is " .. tostring(source))
end

check(AudioEngine:set_backend("None (Dummy)", "", "") ~= nil, "no Dummy backend")
check(AudioEngine:start(false) == 0, "the audio engine did not start")
if phase == "create" then create() elseif phase == "reopen" then reopen() else fail("unknown phase " .. phase) end
print(string.format("ARDOUR-SESSION-TEST: OK (%s, %.1f s)", phase, now() - started))
io.flush()
