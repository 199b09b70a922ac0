-- The event table of the host's event-table route: Events.fire(group, name, ...) is called as a
-- plain function. Panels listen with Events.On(group, name, fn).
local EventLog = require "Common/EventLog"

local Events = { listeners = {} }

function Events.On(group, name, fn)
  local key = group .. "/" .. name
  local list = Events.listeners[key] or {}
  list[#list + 1] = fn
  Events.listeners[key] = list
end

function Events.fire(group, name, ...)
  EventLog.Note(group, name, ...)
  local list = Events.listeners[tostring(group) .. "/" .. tostring(name)]
  if not list then return end
  for _, fn in ipairs(list) do fn(...) end
end

return Events
