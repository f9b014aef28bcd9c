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
-- Prints "ARDOUR-SESSION-TEST: OK" at the end; any failure exits with 1.
-- A call that hangs is caught by the driver's timeout.

local hz = dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "session_common.lua")
local check, now, value, await = hz.check, hz.now, hz.value, hz.await
local PLUGIN, STEP_SECONDS, song = hz.PLUGIN, hz.STEP_SECONDS, hz.song
local session_name = "Sesión ñ prueba"

local TRACK = "Pista ñ"
local SONG_PRESET = "Canción ñ 50% fuente"
local GENERATE_PRESET = "Crear propuestas ñ"
local INPUTS = {"Inicio", "Fin", "BPM del fragmento", "BPM de tu beat", "Afinacion", "Cortes", "Modo",
  "Propuesta", "Otra variante", "Fundidos", "Duracion del corte", "Reversa", "Color", "Salida",
  "Escuchar", "Repetir", "Seguir nota MIDI", "Silenciar"}

-- The plug-in on the track, which must be this one.
local insert, plugin

local function attach(found_plugin, found_insert)
  plugin, insert = found_plugin, found_insert
  check(plugin:name() == PLUGIN, "unexpected plug-in " .. plugin:name())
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
  hz.write_vstpreset(SONG_PRESET, hz.dpf_blob(1, {{"source", song}}, {
    {"start", "0.5"}, {"end", "4.5"}, {"tempo", "91"}, {"pitch", "3"}, {"slices", "0"}, {"mode", "1"},
    {"seed", "77"}, {"output", "-6"}, {"loop", "0"}}))
  hz.write_vstpreset(GENERATE_PRESET, hz.dpf_blob(nil, {{"generate", "1"}}, nil))

  attach(hz.new_session(session_name, TRACK))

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

  -- The values Ardour shows, for the reopened session to match.
  hz.save_values_and_session(INPUTS)
end

-- Reopened session: values and song back, a generation, pads -----------------
local function reopen()
  local t0 = now()
  check(load_session(hz.session_dir, session_name) ~= nil, "the session did not reopen")
  print(string.format("session reopened in %.3f s", now() - t0))
  attach(hz.attach(TRACK))

  local saved = hz.saved_values()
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
  local source = hz.saved_field(hz.preset_dir .. "/" .. check_preset .. ".vstpreset", "__dpf_state_begin__", "source")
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
    hz.cycles(1)
    peak = math.max(meter:meter_level(0, ARDOUR.MeterType.MeterMaxPeak),
                    meter:meter_level(1, ARDOUR.MeterType.MeterMaxPeak))
  end
  for note = 36, 39 do send({0x80, note, 0}) end
  print(string.format("pads 36..39: track peak %.1f dBFS", peak))
  check(peak > -40, "the pads played silence")
end

hz.run({create = create, reopen = reopen})
