-- The editor road: a player's way from the menu scene through the map editor and back, all of it
-- through LuaCodeBridge. The client calls EditorRoad.Start(uuid, maps url, ads config text) once,
-- then EditorRoad.Frame(answer) every frame: it returns nil to go on, a request for the host
-- ("menu", "place", "sprite W H", "scene NAME") whose answer comes with the next call, or "done".
local B = LuaCodeBridge
local cjson = require "cjson"

EditorRoad = { rows = {} }

local NAME = "Two blocks"
local BRIEF = "Saved by the editor road."
-- The map the peers' web server serves beside the published ones.
local OTHER = "900002"

local env = {}

local function row(text) EditorRoad.rows[#EditorRoad.rows + 1] = text end

local function ask(request) return coroutine.yield(request) end

local function check(ok, what) if not ok then error(what, 0) end end

-- Frames until cond() holds, at most `limit`.
local function wait(what, cond, limit)
  for _ = 1, limit do
    if cond() then return end
    coroutine.yield()
  end
  if not cond() then error("no " .. what .. " after " .. limit .. " frames", 0) end
end

local function frames(n) for _ = 1, n do coroutine.yield() end end

local function road()
  -- 1. The menu scene: the own character and the free weapons.
  B.CreateLoginSceneLocalPlayer()
  B.GameLoginStartSpawnWeapons()
  local menu = ask("menu")
  check(menu == "character, weapons", "the menu scene has " .. tostring(menu))
  row("menu: " .. menu)

  -- 2. A new map of theme 1, two pieces, named and saved.
  B.MapEditorGoMapEditor(1, 0)
  wait("map editor", function() return B.MapEditorIsMapEditor() end, 600)
  local id = ask("place")
  check(B.MapEditorIsMapEditorAndCanGoPreview(), "the two pieces cannot be test-played")
  B.MapEditorTrySetCurrentNameBrief(NAME, BRIEF)
  check(B.MapEditorTyrGetCurrentEditName() == NAME, "the name did not hold")
  B.MapEditorSettingSave()
  ask("scene GameLogin")
  check(not B.MapEditorIsMapEditor(), "the editor is still open")
  check(B.MapEditorIsLocalMapExist(id), "local map " .. id .. " does not exist")
  check(B.MapEditorIsLocalMapValid(id), "local map " .. id .. " is not valid")
  check(B.MapEditorGetLocalMapName(id) == NAME, "local map " .. id .. " is named " .. tostring(B.MapEditorGetLocalMapName(id)))
  check(B.MapEditorGetLocalMapBrief(id) == BRIEF, "local map " .. id .. " has the brief " .. tostring(B.MapEditorGetLocalMapBrief(id)))
  check(not B.MapEditorHasAutoRecover(), "the save left an auto-save")
  row("saved: local map " .. id .. " \"" .. NAME .. "\"")

  -- 3. A picture of the saved map, at the size the map lists show.
  local pictured
  B.MapCaptureAsyncGetSpriteMapTmp(id, function(sprite) pictured = { sprite = sprite } end, 284, 160)
  wait("picture of local map " .. id, function() return pictured end, 1200)
  check(pictured.sprite, "no picture of local map " .. id)
  EditorRoad.sprite = pictured.sprite
  local seen = ask("sprite 284 160")
  EditorRoad.sprite = nil
  local w, h, n = seen:match("^(%d+) (%d+) (%d+)$")
  check(w == "284" and h == "160", "the picture is " .. tostring(seen))
  check(tonumber(n) > 0, "the picture shows only its background")
  row("picture: " .. w .. " x " .. h .. ", " .. n .. " pixels not background")

  -- 4. Published to the map service.
  local published
  B.MapEditorGeneralPublishLocal(id, function(code, newId) published = { code = code, id = newId } end)
  wait("answer to the publish", function() return published end, 1200)
  check(published.code == 0, "the publish answered " .. tostring(published.code))
  check(type(published.id) == "string" and published.id:match("^%d+$"), "the publish gave the id " .. tostring(published.id))
  row("published: local map " .. id .. " as " .. published.id)

  -- 5. Another map from the web server, into the local maps.
  local fetched
  B.MapEditorStartDownloadToLocalMapFile(env.maps .. "map_" .. OTHER .. ".json", env.uuid .. "_" .. OTHER .. ".json",
    function(text, code) fetched = { text = text, code = code } end)
  wait("answer to the download", function() return fetched end, 1200)
  check(fetched.text == "ok" and fetched.code == 200,
    "the download answered " .. tostring(fetched.text) .. " " .. tostring(fetched.code))
  check(B.MapEditorIsLocalMapValid(OTHER), "the downloaded map " .. OTHER .. " is not a valid local map")
  row("downloaded: map " .. OTHER .. " \"" .. tostring(B.MapEditorGetLocalMapName(OTHER)) .. "\"")

  -- 6. A rewarded ad: the reward adapter of the fixture, watched once.
  local config = cjson.decode(env.ads)
  check(config.CSJRewardADMgr, "the ads fixture has no CSJRewardADMgr entry")
  B.InitSDKByConfig({ CSJRewardADMgr = config.CSJRewardADMgr })
  check(B.IsConfigAD(), "no ad adapter is set up")
  local finished = 0
  Events.On("ui", "AdShowFinish", function() finished = finished + 1 end)
  B.ADShowReward()
  wait("AdShowFinish", function() return finished > 0 end, 600)
  -- Three seconds more: a second report would come within them.
  frames(180)
  check(finished == 1, "AdShowFinish fired " .. finished .. " times")
  row("ad: AdShowFinish " .. finished)

  -- 7. Back to the menu.
  B.GoGameLogin()
  ask("scene GameLogin")
  row("menu again")
end

local run

function EditorRoad.Start(uuid, maps, ads)
  env = { uuid = uuid, maps = maps, ads = ads }
  run = coroutine.create(road)
end

function EditorRoad.Frame(answer)
  local ok, request = coroutine.resume(run, answer)
  if not ok then error(request, 0) end
  if coroutine.status(run) == "dead" then return "done" end
  return request
end
