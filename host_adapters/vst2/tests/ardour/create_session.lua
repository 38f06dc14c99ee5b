-- Creates a session with one stereo track carrying the plug-in, sets a
-- parameter, rolls a second on the dummy backend and saves.
-- argv: plugin name, session dir, parameter index or "none", value
local name, dir, pidx, pval = arg[1], arg[2], tonumber(arg[3]) or -1, tonumber(arg[4]) or 0
ARDOUR.config():set_hide_dummy_backend(false)
AudioEngine:set_backend("None (Dummy)", "", "")
local s = create_session(dir, "zov", 48000)
assert(s, "no session")
local tl = s:new_audio_track(2, 2, nil, 1, "T", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local track = tl:front()
local proc = ARDOUR.LuaAPI.new_plugin(s, name, ARDOUR.PluginType.LXVST, "")
assert(not proc:isnil(), "plugin not found")
assert(track:add_processor_by_index(proc, 0, nil, true) == 0, "cannot add plugin")
if pidx >= 0 then ARDOUR.LuaAPI.set_processor_param(proc, pidx, pval) end
s:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(1000000)
s:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(200000)
print("rolled", s:transport_sample())
if pidx >= 0 then
  local v = ARDOUR.LuaAPI.get_processor_param(proc, pidx)
  print(string.format("param %g", v))
end
s:save_state("", false, false, false, false, false)
proc = nil
track = nil
tl = nil
close_session()
print("ZOV-CREATE-OK")
