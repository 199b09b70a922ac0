// The script host on enciphered script bundles: start order, chunk reading, the event routes,
// the cached calls, script objects from prototypes and teardown.
#include <gmock/gmock.h>

#include "foundation/config/config_loader.h"
#include "foundation/config/dev_config.h"
#include "foundation/config/game_config.h"
#include "foundation/core/events.h"
#include "runtime/engine/type_registry.h"
#include "tests/ui/lua_host_fixture.h"
#include "ui/lua/lua_file_utils.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Lets the scripts report to the test where the host itself is gone (teardown).
struct Probe {
  // The function-local static belongs to the process, not to a script state, so hits recorded
  // during teardown can still be read once the state is gone.
  static std::vector<std::string>& Hits() {
    static std::vector<std::string> h;
    return h;
  }
  static void Hit(const std::string& what) { Hits().push_back(what); }
};

}  // namespace

// Makes the function callable from scripts as Probe.Hit.
RT_TYPE(Probe) { t.Method("Hit", &Probe::Hit); }

namespace uitest {
namespace {

// The tests share one order: Chunk writes the scripts, Pack bundles them, StartHost runs Main.lua,
// and then the script globals are inspected. The hits are cleared beforehand because their static
// list outlives a single test.
class LuaMgrTest : public LuaHostTest {
 protected:
  void SetUp() override {
    LuaHostTest::SetUp();
    Probe::Hits().clear();
  }
};

TEST_F(LuaMgrTest, MainRunsAfterItsChunkAndBeforeTheScriptTablesAreCopiedIntoTheGameConfiguration) {
  // The top level notes "chunk" and the function notes "Main", so `order` shows which ran first.
  // TBX does not exist until Main has run, so finding component 7 in the game configuration proves
  // the copy came later.
  Chunk("Main.lua", R"(
    order = { "chunk" }
    function OnLevelWasLoaded(index) end
    function Main()
      order[#order + 1] = "Main"
      -- Only Main makes the editor tables: the copy must come after it.
      TBX = {
        component_config = { [7] = { name = "Box", prefab_name = "box", theme_id = "1", group_id = "2" } },
        OldComponentIndex_config = {},
        MapTheme_config = {},
      }
    end
  )");
  Pack();
  // Collecting begins before the start because the loader's lines checked below are written during
  // it.
  Logs logs;
  StartHost();
  EXPECT_EQ(Text("table.concat(order, ',')"), "chunk,Main");
  auto box = GameConfig::instance()->GetComponentConfig(7);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->name, "Box");
  // The script holds the text "2"; the configuration holds the number.
  EXPECT_EQ(box->group_id, 2);
  // The message after << is evaluated on failure alone, so front() is not called on an empty list.
  EXPECT_TRUE(logs.Errors().empty()) << logs.Errors().front();
  EXPECT_TRUE(logs.Contains("ReadZipFile  zipName:lua  zipFileName:lua64/lua.ab"));
  EXPECT_TRUE(logs.Contains("+++++++++++++LuaScriptLoader lua64 file."));
}

TEST_F(LuaMgrTest, OnLevelWasLoadedReceivesTheSceneTablesIndex) {
  Chunk("Main.lua", "levels = {} function OnLevelWasLoaded(i) levels[#levels + 1] = i end");
  // Arena is second in the list but carries index 3, which tells the table's "index" value apart
  // from a position. Elsewhere is left out on purpose.
  Write(
      content / "bundles" / "config.ab" / "Config" / "ConfigScene.asset",
      R"({"type": "ConfigScene", "data": {"scenes": [{"index": 0, "name": "FirstScene"}, {"index": 3, "name": "Arena"}]}})");
  Pack();
  rt::SceneManager::RegisterScene("Arena", [](rt::Scene) {});
  rt::SceneManager::RegisterScene("Elsewhere", [](rt::Scene) {});
  StartHost();
  loaders->AddComponent<ConfigLoader>();
  rt::SceneManager::LoadScene("Arena");
  Frames(1);
  rt::SceneManager::LoadScene("Elsewhere");
  Frames(1);
  // Two loads give two calls, so starting the host adds none. A scene that the table does not list
  // arrives as -1.
  EXPECT_EQ(Number("#levels"), 2);
  EXPECT_EQ(Number("levels[1]"), 3);
  EXPECT_EQ(Number("levels[2]"), -1);
  // The host survived both loads.
  EXPECT_EQ(LuaMgr::ins(), host);
}

TEST_F(LuaMgrTest, ChunkPathsMapToABundleKeyAndAnAssetName) {
  // Folders are lowercased and joined to "lua" with underscores; the last part keeps its case and
  // gains ".lua.bytes" without doubling an existing ".lua". A '/' at position 0 does not count as
  // a folder separator, so it stays in the asset name.
  struct Case {
    const char* path;
    const char* key;
    const char* asset;
  } cases[] = {
      {"Main.lua", "lua", "Main.lua.bytes"},
      {"a/b/c", "lua_a_b", "c.lua.bytes"},
      {"UI/Panel/login", "lua_ui_panel", "login.lua.bytes"},
      {"UI/Panel/login.lua", "lua_ui_panel", "login.lua.bytes"},
      {"/x", "lua", "/x.lua.bytes"},  // the only '/' is at position 0
      {"Config", "lua", "Config.lua.bytes"},
  };
  for (const Case& c : cases) {
    std::string key, asset;
    LuaFileUtils::ChunkLocation(c.path, key, asset);
    EXPECT_EQ(key, c.key) << c.path;
    EXPECT_EQ(asset, c.asset) << c.path;
  }
}

TEST_F(LuaMgrTest, ModulesComeFromTheirFoldersBundleAndAMissingChunkGivesTheExactText) {
  // The module is required without ".lua", and its folders alone choose the bundle lua_ui_panel.
  Chunk("Main.lua", R"(login = require "UI/Panel/login")");
  Chunk("UI/Panel/login.lua", "return { title = 'Login' }");
  Pack();
  Logs logs;
  StartHost();
  EXPECT_EQ(Text("login.title"), "Login");
  EXPECT_TRUE(logs.Contains("ReadZipFile  zipName:lua_ui_panel  zipFileName:lua64/lua_ui_panel.ab"));
  // The failure after the call is needed: without it, a chunk that ran without raising would let
  // the test pass.
  try {
    host->state()->DoFileRaising("Nope.lua");
    ADD_FAILURE() << "a missing chunk ran";
  } catch (const rt::lua::LuaError& e) {
    EXPECT_STREQ(e.what(), "cannot open Nope.lua: No such file or directory");
  }
  // DoString reports a failed require through its result instead of throwing.
  EXPECT_FALSE(host->state()->DoString("require 'UI/Panel/none'"));
}

TEST_F(LuaMgrTest, ChunksUnderAnotherKeyOrOfThe32BitSetDoNotRun) {
  Chunk("Main.lua", "which = 64");
  // The third argument puts a chunk into the `lua` set, while the host reads from `lua64`. Both
  // sets hold a Main.lua, so the value of `which` tells which one ran.
  Chunk("Main.lua", "which = 32", "lua");
  Chunk("Other.lua", "other = true", "lua");
  Pack();
  StartHost();
  EXPECT_EQ(Number("which"), 64);
  EXPECT_TRUE(Global("other").isNil());
  // Asking for the chunk by name does not fall back to the other set either.
  host->state()->DoFile("Other.lua");
  EXPECT_TRUE(Global("other").isNil());
}

TEST_F(LuaMgrTest, AChunkKeyThatDoesNotMatchTheBuildsReadsAsMissing) {
  Chunk("Main.lua", "ran = true");
  // Packs with a key other than the default one. The chunk is present but cannot be read, and the
  // error is the same as for an absent file.
  Pack("0123456789abcdefghijkl");
  Logs logs;
  StartHost();
  EXPECT_TRUE(Global("ran").isNil());
  // Stops the test here if nothing was logged, since front() needs an element.
  ASSERT_FALSE(logs.Errors().empty());
  EXPECT_EQ(logs.Errors().front(), "cannot open Main.lua: No such file or directory");
}

TEST_F(LuaMgrTest, ScriptsGetNoProcessOrFileAccessButKeepTimeAndSockets) {
  // The loop walks each dotted name down from _G, and `v and v[part]` keeps a missing parent from
  // raising. A name that ends in nil is added to `gone`, so removing all eight listed names gives
  // a length of 8.
  Chunk("Main.lua", R"(
    gone = {}
    for _, name in ipairs({"os.execute", "os.remove", "os.rename", "os.exit", "io", "loadfile", "dofile", "package.loadlib"}) do
      local v = _G
      for part in name:gmatch("[^.]+") do v = v and v[part] end
      if v == nil then gone[#gone + 1] = name end
    end
    kept = type(os.time()) == "number" and type(os.clock()) == "number" and type(os.date("%Y")) == "string"
    socket = require("socket.core") ~= nil
    json = require("cjson").encode({ 1, 2 })
  )");
  Pack();
  StartHost();
  EXPECT_EQ(Number("#gone"), 8);
  // `kept` joins three checks. If os.time were missing, the call would raise inside the chunk and
  // `kept` would stay nil, which fails here too.
  EXPECT_EQ(Global("kept").storage(), rt::lua::LuaValue(true).storage());
  EXPECT_EQ(Global("socket").storage(), rt::lua::LuaValue(true).storage());
  EXPECT_EQ(Text("json"), "[1,2]");
}

TEST_F(LuaMgrTest, EventsReachEventsFireWithoutTheTableAndGlobalEventsCarryAtMostSevenValues) {
  // Both receivers store select("#", ...) as `n`, which counts trailing nils that the table length
  // could miss.
  Chunk("Main.lua", R"(
    got = {}
    Events = {}
    function Events.fire(...) got[#got + 1] = { n = select("#", ...), ... } end
    global = {}
    function CALL_GLOBAL_EVENT(...) global[#global + 1] = { n = select("#", ...), ... } end
  )");
  Pack();
  StartHost();
  Base::Events::ins()->FireLua("ui", "pop_msg", {rt::Variant("hi"), rt::Variant(3)});
  Base::Events::ins()->FireLua("UI", "Show", {});
  // The static route ends in the same Events.fire, as the third entry shows.
  LuaMgr::TryFireLua("battle", "ON_MSG_LUA", {rt::Variant(true)});
  EXPECT_EQ(Number("#got"), 3);
  // The group and event names come first, so two values make four arguments and an empty list
  // makes two.
  EXPECT_EQ(Number("got[1].n"), 4);
  EXPECT_EQ(Text("got[1][1]"), "ui");
  EXPECT_EQ(Text("got[1][2]"), "pop_msg");
  EXPECT_EQ(Text("got[1][3]"), "hi");
  EXPECT_EQ(Number("got[1][4]"), 3);
  EXPECT_EQ(Number("got[2].n"), 2);
  EXPECT_EQ(Text("got[2][1]"), "UI");
  EXPECT_EQ(Text("got[3][1]"), "battle");

  // Nine values are sent but seven pass: with the two names that makes n = 9, and the last
  // argument is 7. Values 8 and 9 are cut without an error.
  std::vector<rt::Variant> nine;
  for (int i = 1; i <= 9; ++i) nine.emplace_back(i);
  host->CallGlobalEvent("Battle", "PLAYER_HP_CHANGE", nine);
  host->CallGlobalEvent("Net", "RPC_CLIENT_TICK");
  EXPECT_EQ(Number("global[1].n"), 9);
  EXPECT_EQ(Text("global[1][1]"), "Battle");
  EXPECT_EQ(Number("global[1][9]"), 7);
  EXPECT_EQ(Number("global[2].n"), 2);
  // Empty names go nowhere.
  host->EventsFire0("", "x");
  EXPECT_EQ(Number("#got"), 3);
}

TEST_F(LuaMgrTest, WithoutAnEventsTableEveryScriptEventIsDroppedSilently) {
  Chunk("Main.lua", "function CALL_GLOBAL_EVENT() end");
  Pack();
  StartHost();
  // Created after the start so that the host's own start lines do not break the check for an empty
  // log.
  Logs logs;
  Base::Events::ins()->FireLua("ui", "pop_msg", {rt::Variant("hi")});
  LuaMgr::TryFireLua("map_editor", "auto_save_ok", {});
  host->EventsFireN("ui", "x", {rt::Variant(1)});
  EXPECT_TRUE(logs.Lines().empty()) << logs.Lines().front().text;
  // Scripts that make the table later are not seen either: it is taken at start.
  ASSERT_TRUE(host->state()->DoString("hit = false Events = { fire = function() hit = true end }"));
  Base::Events::ins()->FireLua("ui", "pop_msg", {});
  // The type is tested first because `hit` may not be a boolean; && then skips the conversion.
  EXPECT_FALSE(Global("hit").is<bool>() && Global("hit").as<bool>());
}

TEST_F(LuaMgrTest, BeatsArriveWithTheFrameTimesAndTheOptionalUpdateHookIsOff) {
  // The hook is defined like the beats, so its count of 0 further down comes from the switch and
  // not from a missing function.
  Chunk("Main.lua", R"(
    beats = { update = 0, late = 0, fixed = 0, hook = 0 }
    function UpdateBeat(dt, unscaled) beats.update = beats.update + 1 beats.dt = dt beats.unscaled = unscaled end
    function LateUpdateBeat(...) beats.late = beats.late + 1 beats.lateArgs = select("#", ...) end
    function FixedUpdateBeat(step) beats.fixed = beats.fixed + 1 beats.step = step end
    function _LUA_MGR_UPDATE_(dt) beats.hook = beats.hook + 1 end
  )");
  Pack();
  StartHost();
  Frames(3);
  EXPECT_EQ(Number("beats.update"), 4);  // the looper joins at the first frame's start
  EXPECT_EQ(Number("beats.late"), 4);
  EXPECT_EQ(Number("beats.lateArgs"), 0);
  EXPECT_NEAR(Number("beats.dt"), 1.0 / 60, 1e-6);
  EXPECT_NEAR(Number("beats.unscaled"), 1.0 / 60, 1e-6);
  EXPECT_NEAR(Number("beats.step"), 0.02, 1e-6);
  // Checked as a lower bound because fixed steps of 0.02 s do not line up with frames of 1/60 s:
  // four frames last about 0.067 s, which holds three full steps.
  EXPECT_GE(Number("beats.fixed"), 3);
  EXPECT_EQ(Number("beats.hook"), 0);
  // The switch takes effect on a running host, so the next two frames give exactly two calls.
  DevConfig::EnableLuaMgr_LUA_MGR_UPDATE_ = true;
  Frames(2);
  EXPECT_EQ(Number("beats.hook"), 2);
}

TEST_F(LuaMgrTest, ASecondHostDestroysItsOwnObjectAndLeavesTheFirstUntouched) {
  // The counter would reach 2 if the chunk ran again in this state.
  Chunk("Main.lua", "starts = (starts or 0) + 1");
  Pack();
  StartHost();
  rt::GameObject* second = rt::GameObject::Create("LuaMgr2");
  // The reference must be taken before the component is added: the object is already destroyed
  // when AddComponent returns, and the raw pointer cannot show that.
  rt::Ref<rt::GameObject> secondRef = second;
  EXPECT_EQ(second->AddComponent<LuaMgr>(), nullptr);
  EXPECT_FALSE(secondRef);
  // Gives any destruction or start that is put off to a later frame time to show before the first
  // host is checked.
  Frames(2);
  EXPECT_EQ(LuaMgr::ins(), host);
  EXPECT_EQ(Number("starts"), 1);
}

TEST_F(LuaMgrTest, CachedFunctionsAreTakenAgainUntilTheScriptsDefineThem) {
  // Defines none of the callbacks, so the first response finds nothing to call.
  Chunk("Main.lua", "calls = {}");
  Pack();
  StartHost();
  host->CallRpcResponse(1, "{}");  // not defined yet: skipped
  // Defined after the start, yet the calls below reach them: a miss is not remembered. This
  // differs from the Events table, which is taken once.
  ASSERT_TRUE(host->state()->DoString(R"(
    function ON_RPC_RESPONSE_JSON_JSON(id, json) calls[#calls + 1] = "json " .. id .. " " .. json end
    function ON_RPC_RESPONSE_JSON_PB(...) calls[#calls + 1] = "pb " .. select("#", ...) .. " " .. #(select(2, ...) or "") end
    function __CALL_LUA_RPC__PB(id, s, m, pb) calls[#calls + 1] = table.concat({ id, s, m, #pb }, " ") end
    function GET_PLAYER_WEARING_SKIN(uuid, temp) calls[#calls + 1] = uuid .. " " .. tostring(temp) end
    function NONE_BATTLE_HEART_BEAT(interval) calls[#calls + 1] = "beat " .. interval end
  )"));
  host->CallRpcResponse(2, R"({"ok":1})");
  // A null buffer leaves the argument out altogether: the script counts one argument, giving "pb 1
  // 0".
  host->CallRpcResponsePB(3, nullptr);
  // The leading zero byte matters: the script sees length 3, so the bytes travel by length and do
  // not end at the first zero.
  std::vector<uint8_t> pb = {0, 1, 2};
  host->CallRpcResponsePB(4, &pb);
  host->CallRpcRequestPB(5, "map", "upload", pb);
  host->CallGetPlayerWearingSkin("1001", true);
  // 0.5 is exact in a float, so the script prints it without stray digits.
  host->CallNONE_BATTLE_HEART_BEAT(0.5f);
  EXPECT_EQ(Text("table.concat(calls, '|')"), R"(json 2 {"ok":1}|pb 1 0|pb 2 3|5 map upload 3|1001 true|beat 0.5)");
}

TEST_F(LuaMgrTest, GlobalFunctionsByNameAndTheirMisses) {
  Chunk("Main.lua", R"(
    seen = {}
    function Note(...) seen[#seen + 1] = table.concat({ ... }, ",") end
  )");
  Pack();
  StartHost();
  // Called without arguments, Note stores an empty text, which is why the joined result starts
  // with '|'.
  host->CallGlobalFunction("Note");
  // 2 to the power 40 does not fit in 32 bits, so the exact digits show that the value is not
  // narrowed on the way.
  host->CallGlobalFunction("Note", {rt::Variant(int64_t(1) << 40)});
  host->CallGlobalFunctionForReflectionP4("Note", "a", "b", "c");
  // An unknown name is skipped here, while CallGlobalFunctionMust throws for the same name.
  host->CallGlobalFunction("NoSuch");
  EXPECT_EQ(Text("table.concat(seen, '|')"), "|1099511627776|a,b,c");
  EXPECT_THROW(host->CallGlobalFunctionMust("NoSuch"), std::runtime_error);
  EXPECT_NO_THROW(host->CallGlobalFunctionMust("Note"));
  Logs logs;
  // A script error inside Eval ends up in the log and does not reach the caller as an exception.
  host->Eval("error('eval broke')");
  EXPECT_THAT(logs.Errors(), ElementsAre(HasSubstr("eval broke")));
}

// print: one log line per call, its values through tostring joined by tabs. A value whose
// __tostring prints gets that line logged on its own first; a __tostring that fails leaves
// nothing of its line in the next one.
TEST_F(LuaMgrTest, PrintLogsOneLinePerCallAndPrintsInsideTostringKeepTheirOwnLines) {
  // Loud prints while the outer print is still collecting its values; Broken raises at the same
  // point.
  Chunk("Main.lua", R"(
    Loud = setmetatable({}, { __tostring = function() print("inside", 2) return "loud" end })
    Broken = setmetatable({}, { __tostring = function() error("no text") end })
  )");
  Pack();
  StartHost();
  Logs logs;
  host->Eval("print('a first value too long for a short string', 1, true, nil)");
  // The inner line completes first, so it is logged ahead of the outer one, whose "before" must
  // survive the nested call.
  host->Eval("print('before', Loud, 'after')");
  // The failed call logs an error and no line, and "lost" must not turn up in front of "whole".
  host->Eval("print('lost', Broken)");
  host->Eval("print('whole', 'again')");
  host->Eval("print()");
  EXPECT_THAT(logs.Texts(rt::LogType::Log), ElementsAre("a first value too long for a short string\t1\ttrue\tnil",
                                                        "inside\t2", "before\tloud\tafter", "whole\tagain", ""));
  EXPECT_THAT(logs.Errors(), ElementsAre(HasSubstr("no text")));
}

TEST_F(LuaMgrTest, ScriptObjectsComeFromThePrototypeLists) {
  // Login has no `new` of its own and finds it in Base through __index, so the host's lookup has
  // to follow metatables. NoNew has no such parent and therefore nothing to call.
  Chunk("Main.lua", R"(
    local Base = {}
    Base.__index = Base
    function Base.new(proto) return setmetatable({ kind = proto.kind }, proto) end
    local Login = setmetatable({ kind = "login" }, { __index = Base })
    Login.__index = Login
    _PANEL_LIST = { UILogin = Login, NoNew = { kind = "none" } }
    _COMPONENT_LIST = { Item = { new = function(p) return { kind = "item" } end } }
    TBX = { Thing = { new = function(p) return { made = true } end } }
  )");
  Pack();
  StartHost();
  Logs logs;
  rt::lua::LuaTable login = host->NewUIPanelTable("UILogin");
  ASSERT_TRUE(login.valid());
  // `kind` is copied from the argument of `new`, so "login" shows that the prototype itself was
  // passed in.
  EXPECT_EQ(login.Get<std::string>("kind"), "login");
  EXPECT_TRUE(host->NewUIComponenTable("Item").valid());
  EXPECT_FALSE(host->NewUIPanelTable("NoNew").valid());
  EXPECT_TRUE(logs.Errors().empty());  // an entry without "new" gives nothing, quietly
  EXPECT_FALSE(host->NewUIPanelTable("UIMissing").valid());
  EXPECT_FALSE(host->NewUIComponenTable("Missing").valid());
  EXPECT_THAT(logs.Errors(), ElementsAre("LuaMgr ui panel  table you want to get is null UIMissing",
                                         "LuaMgr ui component  table you want to get is null Missing"));
  // `made` exists on what `new` returns and not on TBX.Thing, so with `true` the call hands back a
  // new object, not the entry.
  EXPECT_EQ(host->GetTable("TBX.Thing", true).Get<bool>("made"), true);
  EXPECT_FALSE(host->GetTable("TBX.Gone").valid());
  EXPECT_EQ(logs.Errors().back(), "LuaMgr table you want to get is null TBX.Gone");
}

TEST_F(LuaMgrTest, TeardownCallsOnApplicationQuitAndTheStateGoes) {
  // The script reports whether LuaMgr.ins is already nil, which records the teardown order from
  // inside the function.
  Chunk("Main.lua", R"(function OnApplicationQuit() Probe.Hit(LuaMgr.ins == nil and "quit, host gone" or "quit") end)");
  Pack();
  StartHost();
  rt::Object::DestroyImmediate(host->gameObject());
  EXPECT_EQ(LuaMgr::ins(), nullptr);
  EXPECT_EQ(LuaClient::GetMainState(), nullptr);
  // The host's instance is cleared first, while the script state still lives long enough to run
  // this function.
  EXPECT_THAT(Probe::Hits(), ElementsAre("quit, host gone"));
  // The host's statics do nothing now.
  LuaMgr::TryFireLua("ui", "x", {});
  LuaMgr::TryEvalLuaScript("Probe.Hit('eval')");
  // The count stays at one, so neither static call reached a script after teardown.
  EXPECT_EQ(Probe::Hits().size(), 1u);
}

}  // namespace
}  // namespace uitest
