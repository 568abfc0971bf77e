-- Renders two seconds of a 1 kHz sine at -18 dBFS through the plug-in on a
-- stereo track of a headless session, into a WAV file.
-- Arguments: session folder (must not exist), export folder.
local session_dir, export_dir = arg[1], arg[2]

AudioEngine:set_backend("None (Dummy)", "", "")
Session = create_session(session_dir, "pemrix", 48000)
assert(Session, "no session")

local track = Session:new_audio_track(2, 2, nil, 1, "T", ARDOUR.PresentationInfo.max_order,
                                      ARDOUR.TrackMode.Normal, true):front()
local gen = ARDOUR.LuaAPI.new_plugin(Session, "SinGen", ARDOUR.PluginType.Lua, "")
assert(not gen:isnil(), "no sine generator")
track:add_processor_by_index(gen, 0, nil, true)

local fx = ARDOUR.LuaAPI.new_plugin(Session, "pemrix", ARDOUR.PluginType.VST3, "")
assert(not fx:isnil(), "pemrix could not be created")
assert(track:add_processor_by_index(fx, 1, nil, true) == 0, "pemrix could not be inserted")
assert(fx:active(), "pemrix is not active")
local plug = fx:to_insert():plugin(0)
print("pemrix parameters: " .. plug:parameter_count())
-- A dry mix keeps the level check independent of the filter's settings.
for j = 0, plug:parameter_count() - 1 do
  if plug:parameter_label(j) == "Mix" then ARDOUR.LuaAPI.set_processor_param(fx, j, 0) end
end

local ex = Session:simple_export()
ex:set_name("render")
ex:set_folder(export_dir)
ex:set_range(0, 2 * 48000)
ex:set_preset("75969a1c-3133-4694-864b-a1fa50e43348")
assert(ex:run_export(), "export failed")
assert(fx:active(), "pemrix was deactivated")
print("exported")
close_session()
quit()
