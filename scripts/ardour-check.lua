-- Run by scripts/ardour-check inside Ardour's headless Lua session tool,
-- in two processes (Ardour 7.3 hangs closing a session it reloaded in the
-- same process):
--   create: a session with one stereo track, a sine generator and the
--           plug-in under test after it; checks that the plug-in processes
--           (the level after it is the generator's), moves a control, saves.
--   reload: loads the saved session and checks that the plug-in is back,
--           with the control's value from its state, and still processes.
--   discover: nothing (a first start makes Ardour log a new VST 2 module).
-- The fifth argument is the plug-in type: VST3 (default) or LXVST.
local dir, name, plugin, phase = arg[1], arg[2], arg[3], arg[4]
local ptype = arg[5] == "LXVST" and ARDOUR.PluginType.LXVST or ARDOUR.PluginType.VST3
if phase == "discover" then
  print ("ARDOUR CHECK PASSED")
  return
end
local failures = 0
local function check (ok, what)
  print ((ok and "ok:   " or "FAIL: ") .. what)
  if not ok then failures = failures + 1 end
end
local function settle () ARDOUR.LuaAPI.usleep (1500000) end
local function checkLevel (route)
  local pm = route:peak_meter ()
  local l, r = pm:meter_level (0, ARDOUR.MeterType.MeterPeak), pm:meter_level (1, ARDOUR.MeterType.MeterPeak)
  print (string.format ("level after the plug-in: %.2f dB, %.2f dB (generator: -18 dB)", l, r))
  check (math.abs (l + 18) < 0.1 and math.abs (r + 18) < 0.1, "audio passes through unchanged in level")
end
local function finish ()
  close_session ()
  print (failures == 0 and "ARDOUR CHECK PASSED" or "ARDOUR CHECK FAILED")
end

AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:start (false)

if phase == "create" then
  check (create_session (dir, name, 48000) ~= nil, "session created")
  local tl = Session:new_audio_track (2, 2, nil, 1, "T", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
  local tr = tl:front ()
  local gen = ARDOUR.LuaAPI.new_plugin (Session, "SinGen", ARDOUR.PluginType.Lua, "")
  tr:add_processor_by_index (gen, 0, nil, true)
  local proc = ARDOUR.LuaAPI.new_plugin (Session, plugin, ptype, "")
  check (not proc:isnil (), "Ardour found " .. (arg[5] or "VST3") .. " plug-in \"" .. plugin .. "\"")
  if proc:isnil () then finish () return end
  check (tr:add_processor_by_index (proc, 1, nil, true) == 0, "plug-in inserted after the generator")
  local pl = proc:to_insert ():plugin (0)
  print ("plug-in \"" .. proc:name () .. "\" with " .. pl:parameter_count () .. " control(s)")
  for i = 0, pl:parameter_count () - 1 do print ("  control " .. i .. ": " .. pl:parameter_label (i)) end
  settle ()
  checkLevel (tr)
  -- Move the first control that is not the bypass; the reload compares.
  local f = io.open (dir .. "/moved.txt", "w")
  for i = 0, pl:parameter_count () - 1 do
    if pl:parameter_label (i) ~= "Bypass" then
      local before = ARDOUR.LuaAPI.get_processor_param (proc, i)
      ARDOUR.LuaAPI.set_processor_param (proc, i, before > 0.5 and 0.25 or 0.75)
      settle ()
      local value = ARDOUR.LuaAPI.get_processor_param (proc, i)
      print (string.format ("control %d moved from %.4f to %.4f", i, before, value))
      f:write (string.format ("%d %.17g\n", i, value))
      break
    end
  end
  f:close ()
  check (Session:save_state ("", false, false, false, false, false) == 0, "session saved")
  finish ()
else
  check (load_session (dir, name) ~= nil, "saved session loads")
  local found, route = nil, nil
  for rt in Session:get_routes ():iter () do
    local p = rt:nth_plugin (1)
    if not p:isnil () and p:name () == plugin then found, route = p, rt end
  end
  check (found ~= nil, "plug-in restored with the session")
  if found then
    local f = io.open (dir .. "/moved.txt", "r")
    local line = f and f:read ("l")
    if f then f:close () end
    if line then
      local i, value = line:match ("(%d+) (%S+)")
      local now = ARDOUR.LuaAPI.get_processor_param (found, tonumber (i))
      print (string.format ("control %s after reload: %.4f (saved %.4f)", i, now, tonumber (value)))
      check (math.abs (now - tonumber (value)) < 1e-4, "state restored")
    end
    settle ()
    checkLevel (route)
  end
  finish ()
end
