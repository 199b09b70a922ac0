-- The entry chunk of our scripts: the event table the host fires into, the global-event route,
-- the scene hook and Main.
EventLog = require "Common/EventLog"
Events = require "Common/Events"
require "Config/MapEditor"

-- The host's global-event route (groups "Battle", "Net", "Misc", "Patcher" and "SDK").
function CALL_GLOBAL_EVENT(group, name, ...)
  EventLog.Note(group, name, ...)
end

function OnLevelWasLoaded(index)
  EventLog.Note("scene", "OnLevelWasLoaded", index)
end

function NONE_BATTLE_HEART_BEAT(interval)
  EventLog.Note("Misc", "NONE_BATTLE_HEART_BEAT", interval)
end

function Main()
  print("scripts: Main (" .. _VERSION .. ")")
end
