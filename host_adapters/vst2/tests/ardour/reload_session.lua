-- Loads the saved session, reads the parameter back and rolls again.
local dir, pidx = arg[1], tonumber(arg[2]) or -1
ARDOUR.config():set_hide_dummy_backend(false)
AudioEngine:set_backend("None (Dummy)", "", "")
local s = load_session(dir, "zov")
assert(s, "reload failed")
local found = false
for r in s:get_routes():iter() do
  local p = r:nth_plugin(0)
  if not p:isnil() then
    found = true
    print("plugin", p:display_name())
    if pidx >= 0 then
      local v = ARDOUR.LuaAPI.get_processor_param(p, pidx)
      print(string.format("param %g", v))
    end
  end
end
assert(found, "plugin missing after reload")
s:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(500000)
print("rolled", s:transport_sample())
close_session()
print("ZOV-RELOAD-OK")
