-- The entry chunk of our scripts. It defines every global the host relies on: the event table
-- the host fires into, the global-event route, the scene and frame hooks, the server request
-- hand-overs, the functions the host calls by name, and the panel and widget prototypes. What
-- the host says is noted in the event log; the dialogs and pop-up texts go to the battle log panel.
EventLog = require "Common/EventLog"
Events = require "Common/Events"
require "Config/MapEditor"
require "UI/Panels"

local Note = EventLog.Note

-- The global-event route (groups "Battle", "Net", "Misc", "Patcher" and "SDK").
function CALL_GLOBAL_EVENT(group, name, ...)
  Note(group, name, ...)
end

function OnLevelWasLoaded(index) Note("scene", "OnLevelWasLoaded", index) end
function OnApplicationQuit() Note("app", "OnApplicationQuit") end
-- Only called when the host's per-frame hook is switched on in the build.
function _LUA_MGR_UPDATE_(dt) Note("app", "_LUA_MGR_UPDATE_") end
function NONE_BATTLE_HEART_BEAT(interval) Note("Misc", "NONE_BATTLE_HEART_BEAT", interval) end

-- Server requests and pushes handed to the scripts, and the answers to their own requests.
function __CALL_LUA_RPC__JSON(id, service, method, body) Note("rpc", "request_json", id, service, method) end
function __CALL_LUA_RPC__PB(id, service, method, body) Note("rpc", "request_pb", id, service, method) end
function ON_RPC_RESPONSE_JSON_JSON(id, body) Note("rpc", "response_json", id) end
function ON_RPC_RESPONSE_JSON_PB(id, body) Note("rpc", "response_pb", id) end
-- Nobody wears a skin the scripts know of yet: the host keeps its defaults.
function GET_PLAYER_WEARING_SKIN(playerId, isTempSkin) Note("skin", "GET_PLAYER_WEARING_SKIN", playerId, isTempSkin) end

-- Functions the host calls by name; each is only noted.
for _, name in ipairs({
  "ON_LOW_MEMEORY", "PATCH2_INSTALL_HAS_BEEN_ABORT", "QUITGAME",
  "BATTLE_GAME_PLAYER_DATA_CENTER_T1", "BATTLE_GAME_PLAYER_OVER_BATTLE_SEASON_CHECK",
  "BATTLE_GAME_PLAYER_OVER_LEVEL_UP_CHECK", "GLOBAL_ERROR_PHYSICS_CHARACTER", "ANIM_NOTIFY",
  "MAP_EDITOR_PREVIEW_ON_CLICK_UPLOAD", "_____DeleteOneLocalMap", "SDK_PERMISSION_RESULT",
  "SDK_PERMISSION_CALLBACK", "BRASKSDK_INITCOMPLETE", "BRASKSDK_LOGINCOMPLETE",
}) do
  _G[name] = function(...) Note("call", name, ...) end
end

-- Looked up by the host, which reads the result: no followed ship, no player-made map.
function GetFollowingShip() return nil end
function IsUGCMap() return false end

-- The splash is over: on to the menu scene, while the outside updater keeps the client current.
function SPLASH_FILM_DONE()
  Note("call", "SPLASH_FILM_DONE")
  local patcher = Patches and Patches.Patcher and Patches.Patcher.ins
  if patcher and patcher.useLebian then LuaCodeBridge.LoadLevel("GameLogin") end
end

function Main()
  print("scripts: Main (" .. _VERSION .. ")")
  -- The patcher hears that the scripts started; the splash shows its film (when there is one).
  LuaCodeBridge.PatcherLuaResponseOK()
  LuaCodeBridge.ShowSplashFilm()
  -- The battle log goes into the middle layer when the host has a UI canvas.
  if UIMgr and UIMgr.ins then UIMgr.ins:ShowOrCreatePanel("UIPanelBattleLog", 1) end
end
