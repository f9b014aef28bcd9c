-- Ardour's headless Lua session (ardour7-lua) drives the VST3 module the way a
-- producer does: a MIDI track with the instrument, the three factory programs
-- and a .vstpreset chosen through Ardour's preset API, the session saved,
-- closed and reopened, then a generation and pads played from MIDI notes.
-- Run by run_session_test.sh, which sets up a private home (config, cache,
-- VST3 folder) and these environment variables:
--   HZ_PHASE        "create": new session, programs, .vstpreset, song, save;
--                   "reopen": the saved session again, its values and song,
--                   a generation and pads from MIDI notes
--   HZ_SESSION_DIR  folder of the session (must not exist for "create")
--   HZ_PRESET_DIR   the plug-in's .vstpreset folder under that home
--   HZ_SONG         the song to load (a short WAV)
-- Ardour's Lua session cannot reopen a session in the process that closed one
-- (its engine restart hangs), so each phase is one run of this script.
-- Prints "ARDOUR-SESSION-TEST: OK" at the end; any failure exits with 1.
-- A call that hangs is caught by the driver's timeout.

local PLUGIN = "Halvorn Zandorelle"
local STEP_SECONDS = 5  -- the most one preset call or one value update may take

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
local session_name = "Sesión ñ prueba"

-- The component's state as DPF's VST3 wrapper reads it: keys and values, each
-- ended by a NUL, in sections for the program, the states and the parameters.
local function dpf_blob(program, states, parameters)
  local fields = {}
  local function field(text) fields[#fields + 1] = text .. "\0" end
  if program then field("__dpf_program__"); field(tostring(program)) end
  if states then
    field("__dpf_state_begin__")
    for _, kv in ipairs(states) do field(kv[1]); field(kv[2]) end
    field("__dpf_state_end__")
  end
  if parameters then
    field("__dpf_parameters_begin__")
    for _, kv in ipairs(parameters) do field(kv[1]); field(kv[2]) end
    field("__dpf_parameters_end__")
  end
  return table.concat(fields) .. "\xfe\0"
end

-- A .vstpreset as Ardour writes and reads it: a header naming the class, the
-- component's state, and a chunk list that points at it.
local function write_vstpreset(label, class_id, blob)
  local header_size = 48
  local data = string.pack("<c4i4c32i8", "VST3", 1, class_id, header_size + #blob)
    .. blob .. string.pack("<c4i4c4i8i8", "List", 1, "Comp", header_size, #blob)
  local file = io.open(preset_dir .. "/" .. label .. ".vstpreset", "wb")
  check(file ~= nil, "cannot write the preset " .. label)
  file:write(data)
  file:close()
end

-- The component's state inside a .vstpreset: value of one DPF state key.
local function state_in_vstpreset(path, key)
  local file = io.open(path, "rb")
  if file == nil then return nil end
  local data = file:read("a")
  file:close()
  local blob = data:sub(49)
  local begin = blob:find("__dpf_state_begin__\0", 1, true)
  if begin == nil then return nil end
  local pos = begin + #"__dpf_state_begin__\0"
  while true do
    local key_end = blob:find("\0", pos, true)
    if key_end == nil then return nil end
    local k = blob:sub(pos, key_end - 1)
    if k == "__dpf_state_end__" then return nil end
    local value_end = blob:find("\0", key_end + 1, true)
    if value_end == nil then return nil end
    if k == key then return blob:sub(key_end + 1, value_end - 1) end
    pos = value_end + 1
  end
end

local info = ARDOUR.LuaAPI.new_plugin_info(PLUGIN, ARDOUR.PluginType.VST3)
check(not info:isnil(), "Ardour's scan did not find the VST3 module")

local TRACK = "Pista ñ"
local SONG_PRESET = "Canción ñ 50% fuente"
local GENERATE_PRESET = "Crear propuestas ñ"
local INPUTS = {"Inicio", "Fin", "BPM del fragmento", "BPM de tu beat", "Afinacion", "Cortes", "Modo",
  "Propuesta", "Otra variante", "Fundidos", "Duracion del corte", "Reversa", "Color", "Salida",
  "Escuchar", "Repetir", "Seguir nota MIDI", "Silenciar"}
local values_file = session_dir .. "/hz-saved-values.txt"

-- The plug-in on the track, and the index of each parameter in Ardour.
local insert, plugin, index

local function attach()
  local track = Session:route_by_name(TRACK)
  check(not track:isnil(), "the track is missing")
  local p = track:nth_plugin(0)
  check(not p:isnil(), "the plug-in is missing from the track")
  insert = p:to_insert()
  plugin = insert:plugin(0)
  check(plugin:name() == PLUGIN, "unexpected plug-in " .. plugin:name())
  index = {}
  for i = 0, plugin:parameter_count() - 1 do index[plugin:parameter_label(i)] = i end
end

-- The value Ardour holds for a parameter (what its controls show).
local function value(label)
  local i = index[label]
  check(i ~= nil, "no parameter " .. label)
  return (ARDOUR.LuaAPI.get_plugin_insert_param(insert, i, true))
end

-- Lets process cycles pass until Ardour shows `expected` for `label`.
local function await(label, expected, seconds, what)
  local deadline = now() + seconds
  while math.abs(value(label) - expected) > 1e-3 do
    if now() > deadline then
      fail(string.format("%s: %s is %g in Ardour, expected %g", what, label, value(label), expected))
    end
    ARDOUR.LuaAPI.wait_for_process_callback(1, 200000)
  end
end

local function load_preset(label)
  local record = plugin:preset_by_label(label)
  check(record ~= nil and record.valid, "Ardour lists no preset " .. label)
  local t0 = now()
  local ok = plugin:load_preset(record)
  local took = now() - t0
  print(string.format("preset \"%s\" returned in %.3f ms", label, took * 1000))
  check(ok, "Ardour could not load the preset " .. label)
  check(took < STEP_SECONDS, "loading the preset " .. label .. " took too long")
end

-- New session: programs, a .vstpreset with a song, save ----------------------
local function create()
  -- Written before the plug-in is instantiated: Ardour lists presets once per instance.
  write_vstpreset(SONG_PRESET, info.unique_id, dpf_blob(1, {{"source", song}}, {
    {"start", "0.5"}, {"end", "4.5"}, {"tempo", "91"}, {"pitch", "3"}, {"slices", "0"}, {"mode", "1"},
    {"seed", "77"}, {"output", "-6"}, {"loop", "0"}}))
  write_vstpreset(GENERATE_PRESET, info.unique_id, dpf_blob(nil, {{"generate", "1"}}, nil))

  check(create_session(session_dir, session_name, 48000) ~= nil, "the session was not created")
  local tracks = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
    ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, ARDOUR.PluginInfo(), nil, nil, 1,
    TRACK, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
  check(tracks:size() == 1, "no MIDI track")
  local proc = ARDOUR.LuaAPI.new_plugin(Session, PLUGIN, ARDOUR.PluginType.VST3, "")
  check(not proc:isnil(), "the plug-in was not instantiated")
  check(tracks:front():add_processor_by_index(proc, 0, nil, true) == 0, "the plug-in was not added")
  attach()

  -- Each program changes the mode from the one before.
  for _, program in ipairs({{"CORTES", 1}, {"CONTRATIEMPO", 2}, {"LOOP", 0}, {"CONTRATIEMPO", 2}}) do
    load_preset(program[1])
    await("Modo", program[2], STEP_SECONDS, "program " .. program[1])
  end

  load_preset(SONG_PRESET)
  await("Modo", 1, STEP_SECONDS, SONG_PRESET)
  await("BPM de tu beat", 91, STEP_SECONDS, SONG_PRESET)
  await("Inicio", 0.5, STEP_SECONDS, SONG_PRESET)
  await("Fin", 4.5, STEP_SECONDS, SONG_PRESET)
  -- The song loads on the plug-in's worker: status 1 (ready), its length shown.
  await("Estado", 1, 20, "loading the song")
  local length = value("Duracion audio")
  check(length > 5.9 and length < 6.1, "song length " .. length)

  -- The values Ardour shows go to a file, for the reopened session to match.
  local file = io.open(values_file, "w")
  for _, label in ipairs(INPUTS) do file:write(string.format("%s=%.9g\n", label, value(label))) end
  file:close()
  check(Session:save_state("", false, false, false, false, false) == 0, "the session was not saved")
end

-- Reopened session: values and song back, a generation, pads -----------------
local function reopen()
  local t0 = now()
  check(load_session(session_dir, session_name) ~= nil, "the session did not reopen")
  print(string.format("session reopened in %.3f s", now() - t0))
  attach()

  local saved = {}
  for line in io.lines(values_file) do
    local label, v = line:match("^(.-)=(.*)$")
    saved[label] = tonumber(v)
  end
  for _, label in ipairs(INPUTS) do
    check(saved[label] ~= nil, "no saved value for " .. label)
    await(label, saved[label], STEP_SECONDS, "after reopening")
  end
  await("Estado", 1, 20, "loading the song of the reopened session")
  check(value("Duracion audio") > 5.9, "the reopened session has no song")

  -- The song's path as the plug-in reports it to Ardour: a preset saved now
  -- holds it. (Ardour 7.3 raises an error after writing a preset whose name
  -- is not ASCII, so this one's name is.)
  local check_preset = "Comprobacion 100%"
  check(plugin:save_preset(check_preset) ~= nil, "Ardour could not save a preset")
  local source = state_in_vstpreset(preset_dir .. "/" .. check_preset .. ".vstpreset", "source")
  check(source == song, "the reopened session's song is " .. tostring(source))

  load_preset(GENERATE_PRESET)
  await("Estado", 3, 30, "generating")

  -- Pads from notes 36 and up, sent to the plug-in; the track's meter hears them.
  local meter = Session:route_by_name(TRACK):peak_meter()
  meter:reset_max()
  local parser = ARDOUR.RawMidiParser()
  local function send(bytes)
    for _, byte in ipairs(bytes) do
      if parser:process_byte(byte) then
        insert:write_immediate_event(Evoral.EventType.MIDI_EVENT, parser:buffer_size(), parser:midi_buffer())
      end
    end
  end
  for note = 36, 39 do send({0x90, note, 100}) end
  local deadline = now() + STEP_SECONDS
  local peak = -200
  while now() < deadline and peak < -40 do
    ARDOUR.LuaAPI.wait_for_process_callback(1, 200000)
    peak = math.max(meter:meter_level(0, ARDOUR.MeterType.MeterMaxPeak),
                    meter:meter_level(1, ARDOUR.MeterType.MeterMaxPeak))
  end
  for note = 36, 39 do send({0x80, note, 0}) end
  print(string.format("pads 36..39: track peak %.1f dBFS", peak))
  check(peak > -40, "the pads played silence")
end

check(AudioEngine:set_backend("None (Dummy)", "", "") ~= nil, "no Dummy backend")
check(AudioEngine:start(false) == 0, "the audio engine did not start")
if phase == "create" then create() elseif phase == "reopen" then reopen() else fail("unknown phase " .. phase) end
print(string.format("ARDOUR-SESSION-TEST: OK (%s, %.1f s)", phase, now() - started))
io.flush()
