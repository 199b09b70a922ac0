-- Every event the host raises in the scripts passes here: the first of each kind is logged with
-- its values, later ones are only counted.
local EventLog = { counts = {}, order = {}, total = 0 }

-- Login payloads carry a token and a signature: the log shows neither.
local function Masked(s)
  for _, secret in ipairs({ "token", "sign" }) do
    s = s:gsub('"' .. secret .. '"%s*:%s*"[^"]*"', '"' .. secret .. '":"***"')
  end
  return s
end

local function Describe(...)
  local parts = {}
  for i = 1, select("#", ...) do
    local v = select(i, ...)
    parts[#parts + 1] = type(v) == "string" and string.format("%q", Masked(v)) or tostring(v)
  end
  return table.concat(parts, ", ")
end

function EventLog.Note(group, name, ...)
  local key = tostring(group) .. "/" .. tostring(name)
  local n = EventLog.counts[key]
  if not n then
    EventLog.order[#EventLog.order + 1] = key
    print("scripts: event " .. key .. "(" .. Describe(...) .. ")")
  end
  EventLog.counts[key] = (n or 0) + 1
  EventLog.total = EventLog.total + 1
end

-- "N events of K kinds: a x3, b x1, ..." with at most `limit` kinds named, in order of arrival.
function EventLog.Summary(limit)
  local named = {}
  for i, key in ipairs(EventLog.order) do
    if i > limit then
      named[#named + 1] = "..."
      break
    end
    named[#named + 1] = key .. " x" .. EventLog.counts[key]
  end
  return string.format("%d events of %d kinds: %s", EventLog.total, #EventLog.order, table.concat(named, ", "))
end

return EventLog
