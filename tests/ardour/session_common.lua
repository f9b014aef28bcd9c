-- What the session scripts run by run_session_test.sh share: failing with
-- the time taken, the environment the driver sets, the plug-in on its track
-- and its values as Ardour shows them, .vstpresets written and read, the new
-- session, the values saved for the reopened one, and the run of a phase.
-- Loaded by each script with dofile from the script's own folder; returns a
-- table of these.
local hz = {}

hz.PLUGIN = "Halvorn Zandorelle"
hz.STEP_SECONDS = 5  -- the most one preset call or one value update may take

function hz.now() return ARDOUR.LuaAPI.monotonic_time() / 1e6 end
local started = hz.now()

function hz.fail(text)
  print(string.format("FAIL after %.1f s: %s", hz.now() - started, text))
  io.flush()
  os.exit(1)
end

function hz.check(condition, text)
  if not condition then hz.fail(text) end
end

local function env(name)
  local value = os.getenv(name)
  hz.check(value ~= nil and value ~= "", name .. " is not set")
  return value
end

hz.phase = env("HZ_PHASE")
hz.session_dir = env("HZ_SESSION_DIR")
hz.preset_dir = env("HZ_PRESET_DIR")
hz.song = env("HZ_SONG")
hz.values_file = hz.session_dir .. "/hz-saved-values.txt"

hz.info = ARDOUR.LuaAPI.new_plugin_info(hz.PLUGIN, ARDOUR.PluginType.VST3)
hz.check(not hz.info:isnil(), "Ardour's scan did not find the VST3 module")

-- The plug-in on the track named `track_name`, and the index of each parameter in
-- Ardour. Returns the plug-in and its insert.
local insert, index
function hz.attach(track_name)
  local track = Session:route_by_name(track_name)
  hz.check(not track:isnil(), "the track is missing")
  local p = track:nth_plugin(0)
  hz.check(not p:isnil(), "the plug-in is missing from the track")
  insert = p:to_insert()
  local plugin = insert:plugin(0)
  index = {}
  for i = 0, plugin:parameter_count() - 1 do index[plugin:parameter_label(i)] = i end
  return plugin, insert
end

-- The value Ardour holds for a parameter (what its controls show).
function hz.value(label)
  hz.check(index[label] ~= nil, "no parameter " .. label)
  return (ARDOUR.LuaAPI.get_plugin_insert_param(insert, index[label], true))
end

function hz.cycles(n) ARDOUR.LuaAPI.wait_for_process_callback(n, 200000 * n) end

-- Lets process cycles pass until Ardour shows `expected` for `label`.
function hz.await(label, expected, seconds, what)
  local deadline = hz.now() + seconds
  while math.abs(hz.value(label) - expected) > 1e-3 do
    if hz.now() > deadline then
      hz.fail(string.format("%s: %s is %g in Ardour, expected %g", what, label, hz.value(label), expected))
    end
    hz.cycles(1)
  end
end

-- The component's state as DPF's VST3 wrapper reads it: keys and values, each
-- ended by a NUL, in sections for the program, the states and the parameters.
function hz.dpf_blob(program, states, parameters)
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

-- A .vstpreset in the plug-in's preset folder as Ardour writes and reads it:
-- a header naming the class, the component's state, and a chunk list that
-- points at it.
function hz.write_vstpreset(label, blob)
  local header_size = 48
  local data = string.pack("<c4i4c32i8", "VST3", 1, hz.info.unique_id, header_size + #blob)
    .. blob .. string.pack("<c4i4c4i8i8", "List", 1, "Comp", header_size, #blob)
  local file = io.open(hz.preset_dir .. "/" .. label .. ".vstpreset", "wb")
  hz.check(file ~= nil, "cannot write the preset " .. label)
  file:write(data)
  file:close()
end

-- The component's state as DPF writes it, from a .vstpreset Ardour saved:
-- the value of `key` in the section that begins with `section`.
function hz.saved_field(path, section, key)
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

-- A new session with a MIDI track named `track_name` and the plug-in on it;
-- returns what attach returns.
function hz.new_session(session_name, track_name)
  hz.check(create_session(hz.session_dir, session_name, 48000) ~= nil, "the session was not created")
  local tracks = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
    ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, ARDOUR.PluginInfo(), nil, nil, 1,
    track_name, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
  hz.check(tracks:size() == 1, "no MIDI track")
  local proc = ARDOUR.LuaAPI.new_plugin(Session, hz.PLUGIN, ARDOUR.PluginType.VST3, "")
  hz.check(not proc:isnil(), "the plug-in was not instantiated")
  hz.check(tracks:front():add_processor_by_index(proc, 0, nil, true) == 0, "the plug-in was not added")
  return hz.attach(track_name)
end

-- The values Ardour shows for `labels` go to a file, and the session is
-- saved, for the reopened session to match.
function hz.save_values_and_session(labels)
  local file = io.open(hz.values_file, "w")
  for _, label in ipairs(labels) do file:write(string.format("%s=%.9g\n", label, hz.value(label))) end
  file:close()
  hz.check(Session:save_state("", false, false, false, false, false) == 0, "the session was not saved")
end

-- What save_values_and_session wrote, by label.
function hz.saved_values()
  local saved = {}
  for line in io.lines(hz.values_file) do
    local label, v = line:match("^(.-)=(.*)$")
    saved[label] = tonumber(v)
  end
  return saved
end

-- Ardour's Lua session cannot reopen a session in the process that closed one
-- (its engine restart hangs), so each phase is one run of a script: this
-- starts the engine and runs the phase's function, and says "OK" at the end.
function hz.run(phases)
  hz.check(AudioEngine:set_backend("None (Dummy)", "", "") ~= nil, "no Dummy backend")
  hz.check(AudioEngine:start(false) == 0, "the audio engine did not start")
  local run_phase = phases[hz.phase]
  if run_phase == nil then hz.fail("unknown phase " .. hz.phase) end
  run_phase()
  print(string.format("ARDOUR-SESSION-TEST: OK (%s, %.1f s)", hz.phase, hz.now() - started))
  io.flush()
end

return hz
