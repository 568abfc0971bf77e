-- Renders two seconds of a 1 kHz sine from Ardour's SinGen through the
-- plug-in on a stereo track of a headless session, into 32-bit float WAV
-- files (so nothing above full scale is clipped on the way out).
-- Arguments: session folder (must not exist), export folder, setting:
--   dry      the mix at 0, the sine at -18 dBFS: one file "render"
--   lowcut   a four-pole low-pass at 250 Hz, the sine at -18 dBFS: "render"
--   safe     the sine at 0 dBFS, resonance 1 with Heavy drive and +40 dB gain,
--            the safety limiter on: "safe"
--   unsafe   the same with the limiter off: "unsafe"
local session_dir, export_dir, setting = arg[1], arg[2], arg[3]
-- The float WAV preset the test writes into the private configuration folder.
local float_wav_preset = "3f0c6b1e-8a52-4d7e-9c1b-5e2f7a9d0c41"

local session = dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "ardour_session.lua")

local track = session.stereo_track(session_dir)
local gen = ARDOUR.LuaAPI.new_plugin(Session, "SinGen", ARDOUR.PluginType.Lua, "")
assert(not gen:isnil(), "no sine generator")
track:add_processor_by_index(gen, 0, nil, true)

local fx = session.insert_pemrix(track, 1)
assert(fx:active(), "pemrix is not active")
local plug = fx:to_insert():plugin(0)
print("pemrix parameters: " .. plug:parameter_count())

-- Parameters by their labels, in plain values.
local function set(label, value)
  for j = 0, plug:parameter_count() - 1 do
    if plug:parameter_label(j) == label then
      assert(ARDOUR.LuaAPI.set_processor_param(fx, j, value), "could not set " .. label)
      return
    end
  end
  error("no parameter " .. label)
end

local function render(name)
  local ex = Session:simple_export()
  ex:set_name(name)
  ex:set_folder(export_dir)
  ex:set_range(0, 2 * 48000)
  ex:set_preset(float_wav_preset)
  assert(ex:run_export(), "export failed")
  assert(fx:active(), "pemrix was deactivated")
  print("exported " .. name)
end

-- SinGen's controls: 0 frequency (Hz), 1 level (dBFS).
ARDOUR.LuaAPI.set_processor_param(gen, 0, 1000)
if setting == "dry" then
  ARDOUR.LuaAPI.set_processor_param(gen, 1, -18)
  set("Mix", 0)
  render("render")
elseif setting == "lowcut" then
  ARDOUR.LuaAPI.set_processor_param(gen, 1, -18)
  set("Cutoff", 250)
  set("Resonance", 0)
  render("render")
elseif setting == "safe" or setting == "unsafe" then
  ARDOUR.LuaAPI.set_processor_param(gen, 1, 0)
  set("Cutoff", 1000)
  set("Resonance", 1)
  set("Distortion Type", 2)
  set("Gain", 100)
  set("Safety Limiter", setting == "safe" and 1 or 0)
  render(setting)
else
  error("unknown setting " .. tostring(setting))
end
close_session()
quit()
