-- The entry chunk of our scripts. It defines every global the host relies on: the event table
-- the host fires into, the global-event route, the scene and frame hooks, the server request
-- hand-overs, the functions the host calls by name, and the panel and widget prototypes. What
-- the host says is noted in the event log; the dialogs and pop-up texts go to the battle log panel.
EventLog = require "Common/EventLog"
Events = require "Common/Events"
require "Config/MapEditor"
require "UI/Panels"

local Note = EventLog.Note

local function ToMenu() LuaCodeBridge.LoadLevel("GameLogin") end

-- The patcher's road while the client updates itself from the web base: the version check, the
-- file check, the download and the restart into the new content; anything else goes on to the menu.
local lastDone
local PatcherSteps = {
  PATCHER_CHECK_VERSION_RESULT = function(result, manifest, size)
    print("scripts: version check result " .. tostring(result) .. (size and (", installer " .. size) or ""))
    if result == 2 then LuaCodeBridge.PatcherCheckFile(true)
    elseif result == 1 then LuaCodeBridge.PatcherStartInstallerDownload()
    else ToMenu() end
  end,
  PATCHER_FS_DONE = function(code, size)
    print("scripts: file check done " .. tostring(code) .. (size ~= nil and (", " .. tostring(size)) or ""))
    if code == 1 and LuaCodeBridge.PatcherStartUpdate(NetConfig.GateWayWWW_IP) then return end
    ToMenu()
  end,
  PATCHER_DL_RUNNING = function(done, total, doneSize, totalSize, doneBytes)
    -- Once per file and at the end, not every frame.
    if doneBytes == nil or lastDone ~= done then
      lastDone = done
      print("scripts: downloaded " .. done .. " of " .. total .. " files, " .. doneSize .. " of " .. totalSize)
    end
  end,
  PATCHER_DL_DONE = function(code, text)
    print("scripts: download done " .. tostring(code) .. (text and text ~= "" and (", " .. text) or ""))
    if code == 2 and DevConfig._WillRebotClient then
      print("scripts: restarting into the new content")
      RestartHandler.RestartForHotUpdate()
      return
    end
    ToMenu()
  end,
}

-- The global-event route (groups "Battle", "Net", "Misc", "Patcher" and "SDK").
function CALL_GLOBAL_EVENT(group, name, ...)
  Note(group, name, ...)
  local step = group == "Patcher" and Patches.Patcher.UpdateFromWebBase and PatcherSteps[name]
  if step then step(...) end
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

-- The splash is over: on to the menu scene, while the outside updater keeps the client current;
-- or, when the client updates itself, the version check first.
function SPLASH_FILM_DONE()
  Note("call", "SPLASH_FILM_DONE")
  local patcher = Patches and Patches.Patcher and Patches.Patcher.ins
  if patcher and Patches.Patcher.UpdateFromWebBase then
    patcher.useLebian = false
    print("scripts: checking the version at " .. NetConfig.GateWayWWW_IP)
    LuaCodeBridge.PatcherCheckVersion(true)
  elseif patcher and patcher.useLebian then
    ToMenu()
  end
end

function Main()
  print("scripts: Main (" .. _VERSION .. ")")
  -- The patcher hears that the scripts started; the splash shows its film (when there is one).
  LuaCodeBridge.PatcherLuaResponseOK()
  LuaCodeBridge.ShowSplashFilm()
  -- The battle log goes into the middle layer when the host has a UI canvas.
  if UIMgr and UIMgr.ins then UIMgr.ins:ShowOrCreatePanel("UIPanelBattleLog", 1) end
  -- Restarted after an update of our own: there is no splash this time.
  if Patches.Patcher.UpdateFromWebBase and SceneHotUpdateIns and SceneHotUpdateIns.ins then ToMenu() end
end
