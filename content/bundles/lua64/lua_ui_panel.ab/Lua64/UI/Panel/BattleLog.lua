-- A small panel in the corner that shows the last lines the scripts were asked to show: pop-up
-- texts and dialogs.
local BattleLog = { lines = {}, limit = 4 }
BattleLog.__index = BattleLog

function BattleLog.new(proto)
  return setmetatable({}, proto)
end

function BattleLog:Awake()
  BattleLog.current = self
end

function BattleLog:Start()
  self.label = self.cs:GetText("Label")
  print("scripts: panel " .. self.gameObject.name .. " shown in layer " .. self.transform.parent.name)
  self:Refresh()
end

function BattleLog:OnShow() self:Refresh() end

function BattleLog:OnDestroy()
  if BattleLog.current == self then BattleLog.current = nil end
end

function BattleLog:Refresh()
  if self.label then self.label.text = table.concat(BattleLog.lines, "\n") end
end

-- A line for the log, kept when no panel is open.
function BattleLog.Say(line)
  print("scripts: log " .. line)
  local lines = BattleLog.lines
  lines[#lines + 1] = line
  if #lines > BattleLog.limit then table.remove(lines, 1) end
  if BattleLog.current then BattleLog.current:Refresh() end
end

return BattleLog
