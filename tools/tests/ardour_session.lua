-- The start both Ardour scripts share: a 48 kHz session on the dummy backend
-- in a folder that must not exist yet, with one stereo track, and the plug-in
-- (VST3) inserted on that track.
local M = {}

function M.stereo_track(session_dir)
  AudioEngine:set_backend("None (Dummy)", "", "")
  Session = create_session(session_dir, "pemrix", 48000)
  assert(Session, "no session")
  return Session:new_audio_track(2, 2, nil, 1, "T", ARDOUR.PresentationInfo.max_order,
                                 ARDOUR.TrackMode.Normal, true):front()
end

function M.insert_pemrix(track, position)
  local fx = ARDOUR.LuaAPI.new_plugin(Session, "pemrix", ARDOUR.PluginType.VST3, "")
  assert(not fx:isnil(), "pemrix could not be created")
  assert(track:add_processor_by_index(fx, position, nil, true) == 0, "pemrix could not be inserted")
  return fx
end

return M
