/*
 * Checks the traffic between the native event bus and a Lua state in both directions: FireLua and
 * fire2Lua must arrive at the script's Events.fire, and the host's EventsFireCS calls must reach
 * native subscribers. The fixture loads small Lua stubs that record their arguments in global
 * tables, which the tests read back with Eval. Events.fire is bound when the host starts, so the
 * stubs have to be loaded before the first frame, and a replaced function needs BindEvents again.
 */
#include <gmock/gmock.h>

#include "foundation/core/events.h"
#include "foundation/core/main_thread.h"
#include "runtime/lua/lua_stack.h"
#include "runtime/lua/lua_state.h"
#include "tests/runtime/engine/engine_fixture.h"
#include "ui/lua/lua_mgr.h"

using enginetest::EngineTest;

namespace {

class LuaForwardingTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    host = rt::GameObject::Create("LuaMgr")->AddComponent<LuaMgr>();
    ASSERT_TRUE(host->state()->DoString(R"(
      fired = {}
      Events = { fire = function(...) fired[#fired + 1] = table.concat({...}, "|") end }
      beats = 0
      function NONE_BATTLE_HEART_BEAT(interval) beats = beats + 1; last = interval end
    )"));
    Frames(1);  // the host's start binds Events.fire
  }
  std::string Fired(int i) {
    auto v = host->state()->Eval("return fired[" + std::to_string(i) + "]");
    return v && !v->empty() && (*v)[0].is<std::string>() ? (*v)[0].as<std::string>() : "<none>";
  }
  LuaMgr* host = nullptr;
};

TEST_F(LuaForwardingTest, FireLuaCallsEventsFireWithTheExactArguments) {
  Base::Events::ins()->FireLua("ui", "pop_msg", {rt::Variant("hello"), rt::Variant(3)});
  Base::Events::ins()->FireLua("battle", "start");
  // No module name is passed here; the expected text shows that fire2Lua puts "sdk" in front.
  Base::Events::fire2Lua("SDK_PERMISSION_CALLBACK", {rt::Variant("{requestCode:99}")});
  EXPECT_EQ(Fired(1), "ui|pop_msg|hello|3");
  EXPECT_EQ(Fired(2), "battle|start");
  EXPECT_EQ(Fired(3), "sdk|SDK_PERMISSION_CALLBACK|{requestCode:99}");
}

TEST_F(LuaForwardingTest, ScriptErrorsReachTheFirerUnlessCaught) {
  ASSERT_TRUE(host->state()->DoString("Events.fire = function() error('script broke') end"));
  // The host still holds the function bound at its start, so the throwing one takes effect after
  // this call.
  host->BindEvents();
  EXPECT_THROW(Base::Events::ins()->FireLua("ui", "x", {rt::Variant(1)}), rt::lua::LuaError);
  // Created after the throwing call, so the count covers just what TryFireLua reports instead of
  // throwing.
  ErrorCounter errors;
  LuaMgr::TryFireLua("ui", "x", {rt::Variant(1)});
  EXPECT_EQ(errors.errors, 1);
}

TEST_F(LuaForwardingTest, ScriptEntryPointsFireTheBus) {
  std::vector<rt::Variant> got;
  Base::Events::ins()->Add("ui", "arr", [&](const rt::Variant& v) {
    got.push_back(v);
    return true;
  });
  // An array travels as one value: the three calls below give three entries in got, not 3 + 1 + 2
  // = 6.
  host->EventsFireCSObjectArray("ui", "arr", true,
                                rt::Variant::FromArray({rt::Variant(1), rt::Variant(2), rt::Variant(3)}));
  host->EventsFireCSInt("ui", "arr", true, 5);
  host->EventsFireCS("ui", "arr", true, {rt::Variant(1), rt::Variant(2)});
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].AsSequence()->size(), 3u);
  EXPECT_EQ(got[1], rt::Variant(int32_t(5)));
  EXPECT_EQ(got[2].AsSequence()->size(), 2u);
}

TEST_F(LuaForwardingTest, HeartbeatCallsTheScripts) {
  auto* mt = rt::GameObject::Create("Main")->AddComponent<MainThread>();
  mt->StartHeartBeat(1);
  // At 60 frames a second this is just over one second, enough for one beat at interval 1 and too
  // short for a second.
  Frames(61);
  auto beats = host->state()->Eval("return beats, last");
  ASSERT_TRUE(beats && beats->size() == 2);
  EXPECT_EQ((*beats)[0].number(), 1);
  EXPECT_EQ((*beats)[1].number(), 1);
}

// Uses the base fixture, which adds no LuaMgr, so the bus has nowhere to forward to.
TEST_F(EngineTest, WithoutAScriptHostFireLuaDoesNothing) {
  Base::Events::ins()->FireLua("ui", "x", {rt::Variant(1)});
  EXPECT_EQ(LuaMgr::ins(), nullptr);
}

}  // namespace

#include "foundation/util/utils.h"

namespace {
TEST_F(LuaForwardingTest, LangWordsComeFromTheScripts) {
  EXPECT_EQ(Utils::GetLangWords("hello"), "") << "no such script function yet";
  ASSERT_TRUE(host->state()->DoString(R"(
    Utils = { GetLangWords = function(k) if k == "hello" then return "Hallo" end end })"));
  EXPECT_EQ(Utils::GetLangWords("hello"), "Hallo");
  // The stub returns nothing for this key, and that also ends as an empty string.
  EXPECT_EQ(Utils::GetLangWords("other"), "");
  EXPECT_EQ(Utils::GetLangWords(""), "");
}
}  // namespace

#include "foundation/config/static_data.h"

namespace {
TEST_F(LuaForwardingTest, GlobalEventsReachTheScripts) {
  ASSERT_TRUE(host->state()->DoString(R"(
    globals = {}
    function CALL_GLOBAL_EVENT(...) globals[#globals + 1] = table.concat({...}, "|") end)"));
  // Loading a skin fires a global event of its own, which fills globals[1]; the direct call below
  // lands in globals[2].
  StaticData::LoadSingleSkinInfo(1203);
  host->CallGlobalEvent("Battle", "PLAYER_HP_CHANGE",
                        {rt::Variant(1), rt::Variant(2), rt::Variant(3), rt::Variant(4), rt::Variant(5), rt::Variant(6),
                         rt::Variant(7), rt::Variant(8)});
  auto first = host->state()->Eval("return globals[1], globals[2]");
  ASSERT_TRUE(first && first->size() == 2);
  EXPECT_EQ((*first)[0].as<std::string>(), "Misc|LOAD_SINGLE_SKIN_INFO|1203");
  EXPECT_EQ((*first)[1].as<std::string>(), "Battle|PLAYER_HP_CHANGE|1|2|3|4|5|6|7") << "at most seven values";
  ASSERT_TRUE(StaticData::singleSkinInfo);
}
}  // namespace
