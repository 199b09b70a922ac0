-- The script road: a player's way through the battle, all of it through LuaCodeBridge.
-- The client calls FacadeRoad.Enter with the matched room, FacadeRoad.Ready once every seat has
-- its character, FacadeRoad.Frame after every frame and FacadeRoad.Finish once the round is over.
local B = LuaCodeBridge

FacadeRoad = { rows = {}, sent = 0, mode = "" }

local function record(name)
  return function(...)
    local parts = { name }
    for i = 1, select("#", ...) do parts[#parts + 1] = tostring((select(i, ...))) end
    FacadeRoad.rows[#FacadeRoad.rows + 1] = table.concat(parts, "|")
  end
end

function FacadeRoad.Enter(ip, port, rid, vid, token)
  B.SetSettingsQualityLevelLow()
  B.SetSettingMusicVolume(0.5)
  for _, name in ipairs({ "UpdateRankList", "UpdateRankListSelf", "UpdateRankListShow" }) do
    Events.On("UI", name, record(name))
  end
  B.GameSelectorJoinOrCreateRoom(ip, port, rid, vid, token)
end

-- As host: the room is full, its loading starts.
function FacadeRoad.Ready()
  B.GameMgrSendJoinOrCreateStartLoading()
end

-- One message of the script's own, once the scoreboard has rows (the room is playing then).
function FacadeRoad.Frame()
  if FacadeRoad.sent == 0 and #FacadeRoad.rows > 0 then
    local msg = B.CreateMsgLuaMsg()
    msg:WriteInt32(#FacadeRoad.rows)
    B.BattleServerSend(msg)
    FacadeRoad.sent = 1
  end
end

function FacadeRoad.Finish()
  FacadeRoad.mode = B.GetBattleMode()
  if FacadeRoad.mode ~= "RandomJoinOrCreate" then error("the battle mode is " .. FacadeRoad.mode) end
  if B.SettingsGetQualityLevel() ~= 3 then error("the quality is not Low") end
  B.QuitGame()
end
