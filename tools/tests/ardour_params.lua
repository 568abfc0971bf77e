-- Lists the plug-in's parameters as Ardour presents them (plain ranges and
-- defaults), sets two of them, saves the session and reads them back after
-- reloading it.
-- Argument: session folder (must not exist).
local session_dir = arg[1]

-- label, lower, upper, default; kind "int" for whole-number steps, "toggle" for on/off.
local expected = {
  {"Cutoff", 2, 48000, 1000},
  {"Resonance", 0, 1, 0},
  {"Type", 0, 4, 0},
  {"Drive", 0.015848929, 63.095745, 1},
  {"Gain", 0.01, 100, 1},
  {"Cutoff Mod", -10, 10, 0},
  {"Resonance Mod", -1, 1, 0},
  {"Type Mod", -4, 4, 0},
  {"Drive Mod", -36, 36, 0},
  {"Gain Mod", -36, 36, 0},
  {"Mix", 0, 1, 1},
  {"Channel", 0, 4, 0, "int"},
  {"Distortion Type", 0, 6, 0, "int"},
  {"Quality", 0, 3, 1, "int"},
  {"Modulator Type", 0, 6, 6, "int"},
  {"Modulator Gain", 0, 7.943283, 1},
  {"Modulator Frequency", 0, 20000, 10},
  {"Modulator Frequency (Sync)", 0, 64, 0, "int"},
  {"Modulator Attack", 0, 1000, 10},
  {"Modulator Release", 0, 3000, 100},
  {"Safety Limiter", 0, 1, 1, "toggle"},
}

local function near(got, want)
  return math.abs(got - want) <= 1e-5 * math.max(1, math.abs(want))
end

local function check(cond, message)
  if not cond then error(message, 2) end
end

local function param(proc, j)
  local v = ARDOUR.LuaAPI.get_processor_param(proc, j, true)
  return v
end

local session = dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "ardour_session.lua")
local fx = session.insert_pemrix(session.stereo_track(session_dir), 0)
local plug = fx:to_insert():plugin(0)

check(plug:parameter_count() == #expected, "expected 21 parameters, got " .. plug:parameter_count())
local index = {}
for j = 0, plug:parameter_count() - 1 do
  local e = expected[j + 1]
  local _, t = plug:get_parameter_descriptor(j, ARDOUR.ParameterDescriptor())
  local d = t[2]
  print(string.format("%2d %-28s %-28s %g..%g default %g", j, plug:parameter_label(j), d.label, d.lower, d.upper, d.normal))
  check(plug:parameter_label(j) == e[1] and d.label == e[1], "parameter " .. j .. " is not " .. e[1])
  check(near(d.lower, e[2]) and near(d.upper, e[3]), e[1] .. ": wrong range")
  check(near(d.normal, e[4]), e[1] .. ": wrong default")
  check(near(param(fx, j), e[4]), e[1] .. ": the value is not the default")
  check(d.integer_step == (e[5] == "int"), e[1] .. ": whole-number steps are " .. tostring(d.integer_step))
  check(d.toggled == (e[5] == "toggle"), e[1] .. ": on/off is " .. tostring(d.toggled))
  index[e[1]] = j
end

-- Plain values in, plain values out.
check(ARDOUR.LuaAPI.set_processor_param(fx, index["Cutoff"], 440), "Cutoff could not be set")
check(ARDOUR.LuaAPI.set_processor_param(fx, index["Quality"], 3), "Quality could not be set")
check(near(param(fx, index["Cutoff"]), 440), "Cutoff reads " .. param(fx, index["Cutoff"]))
check(param(fx, index["Quality"]) == 3, "Quality reads " .. param(fx, index["Quality"]))

check(Session:save_state("", false, false, false, false, false) == 0, "the session could not be saved")
close_session()

Session = load_session(session_dir, "pemrix")
check(Session, "the session could not be reloaded")
local again = Session:route_by_name("T"):nth_plugin(0)
check(not again:isnil(), "pemrix is missing after reloading")
check(near(param(again, index["Cutoff"]), 440), "Cutoff reloads as " .. param(again, index["Cutoff"]))
check(param(again, index["Quality"]) == 3, "Quality reloads as " .. param(again, index["Quality"]))
check(near(param(again, index["Mix"]), 1), "Mix reloads as " .. param(again, index["Mix"]))
print("parameters checked")
close_session()
quit()
