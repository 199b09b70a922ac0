// The script facade's first group through the binding: its conventions (argument checks, neutral
// values) and the UI and scene-object helpers, with the area-click watcher behind them.
#include <gmock/gmock.h>

#include "net/battle/msg_stream.h"
#include "runtime/input/input.h"
#include "runtime/render/animator.h"
#include "runtime/render/handheld.h"
#include "runtime/render/screen.h"
#include "runtime/ui/rect_transform.h"
#include "tests/ui/lua_host_fixture.h"
#include "ui/core/area_click.h"
#include "ui/lua/lua_code_bridge.h"

using ::testing::ElementsAre;

namespace uitest {
namespace {

// Scene objects are built in C++ and handed to the scripts as globals. Results are then read back
// either as script values or from the objects themselves, whichever side the function is meant to
// change.
class LuaCodeBridgeTest : public ScriptFacadeTest {
 protected:
  // A UI rectangle of `size` with its pivot at `pivot`, its world position at `at`.
  rt::Transform* Rect(rt::Vector2 size, rt::Vector2 at, rt::Vector2 pivot = {0.5f, 0.5f}) {
    rt::GameObject* go = rt::GameObject::Create("Tip");
    auto* r = go->AddComponent<rt::RectTransform>();
    r->SetSizeDelta(size);
    r->SetPivot(pivot);
    go->transform()->SetPosition({at.x, at.y, 0});
    return go->transform();
  }
  // Makes a C++ object reachable from script text under the name `global`. The object must not be
  // null, because it is dereferenced to find its type, and that type is what the binding is given
  // for the pushed value.
  void Bind(const char* global, rt::Object* o) {
    lua_State* L = host->state()->L();
    // The guard covers the push below. lua_setglobal pops the pushed value, so the Lua stack ends
    // at the height it started with.
    rt::lua::detail::StackGuard g(L);
    rt::lua::detail::PushObject(L, o, typeid(*o));
    lua_setglobal(L, global);
  }
};

TEST_F(LuaCodeBridgeTest, StringSplitKeepsEmptyPiecesAndSplitsAtOneCharacter) {
  // The separator is passed as a character code, not as a text. 0xFF0C does not fit in one byte,
  // so the last call works only if the split compares decoded characters instead of UTF-8 bytes.
  Run(R"(
    a = LuaCodeBridge.StringSplit("a,,b", string.byte(","))
    b = LuaCodeBridge.StringSplit("whole", string.byte(","))
    c = LuaCodeBridge.StringSplit("玩家|名字", string.byte("|"))
    d = LuaCodeBridge.StringSplit("玩家，名字", 0xFF0C)  -- the full-width comma
  )");
  // Two commas give three pieces, and the middle one is empty. Joining them with slashes as "a//b"
  // makes the empty piece visible.
  EXPECT_EQ(Number("#a"), 3);
  EXPECT_EQ(Text("a[1] .. '/' .. a[2] .. '/' .. a[3]"), "a//b");
  EXPECT_EQ(Number("#b"), 1);
  EXPECT_EQ(Text("b[1]"), "whole");
  EXPECT_EQ(Text("c[2]"), "名字");
  EXPECT_EQ(Text("d[1]"), "玩家");
  EXPECT_EQ(Number("#d"), 2);
}

TEST_F(LuaCodeBridgeTest, ArgumentsAreCheckedBeforeAFunctionRuns) {
  // The three refused calls differ in what is wrong: a missing child index, a number where a
  // boolean belongs, and one argument too many. The message names the function but not the
  // argument.
  EXPECT_EQ(ErrorOf("LuaCodeBridge.TransformDestroyChild(nil)"),
            "invalid arguments to method: LuaCodeBridge.TransformDestroyChild");
  EXPECT_EQ(ErrorOf("LuaCodeBridge.GameObjectInstantiate(nil, nil, 1)"),
            "invalid arguments to method: LuaCodeBridge.GameObjectInstantiate");
  EXPECT_EQ(ErrorOf("LuaCodeBridge.GetClipLength(nil, 'x', 3)"),
            "invalid arguments to method: LuaCodeBridge.GetClipLength");
  // The counterpart to the refusals: ErrorOf answers "no error" when the call succeeds. 44 is the
  // code of the comma.
  EXPECT_EQ(ErrorOf("LuaCodeBridge.StringSplit('a', 44)"), "no error");
  // Null objects give the neutral values.
  EXPECT_TRUE(Global("LuaCodeBridge.GameObjectInstantiate(nil, nil, true)").isNil());
  EXPECT_EQ(Number("LuaCodeBridge.GetClipLength(nil, 'Run')"), 0);
  // Comparing the stored values tells false from nil, which a truth test in Lua would treat alike.
  EXPECT_EQ(Global("LuaCodeBridge.TransformDestroyFirstChild(nil)").storage(), rt::lua::LuaValue(false).storage());
  EXPECT_TRUE(Global("LuaCodeBridge.CreateEffect('Battle', 'x', nil)").isNil());  // no effects loader
  // The scripts' own variable.
  EXPECT_EQ(Number("LuaCodeBridge.is_toutiao"), 5);
  // The assignment goes through to the C++ static, not to a copy on the Lua side, as the next
  // check reads it from C++.
  Run("LuaCodeBridge.is_toutiao = 9");
  EXPECT_EQ(LuaCodeBridge::is_toutiao, 9);
  EXPECT_EQ(Text("tostring(LuaCodeBridge.New())"), "LuaCodeBridge");
}

TEST_F(LuaCodeBridgeTest, WithoutTheirManagersFunctionsGiveTheirNeutralValues) {
  // No game manager, battle facade, room client, settings object, dispatcher or request client.
  const std::pair<const char*, const char*> results[] = {
      {"LuaCodeBridge.BattleServerPingg()", "-1"},
      {"LuaCodeBridge.IsLoadingMap()", "false"},
      {"LuaCodeBridge.IsInRoom(1)", "false"},
      {"LuaCodeBridge.GetBattleMode()", "RandomJoinOrCreate"},
      {"LuaCodeBridge.SettingsGetQualityLevel()", "3"},
      {"LuaCodeBridge.SettingsGetChatVoice()", "false"},
      {"LuaCodeBridge.SettingsGetFacial()", "false"},
      {"LuaCodeBridge.HasQuitDialog()", "false"},
      {"LuaCodeBridge.RpcClientIsConnected()", "false"},
      {"LuaCodeBridge.GetRpcRTT()", "-1"},
      {"LuaCodeBridge.CheckNeedReportGuideEvent()", "false"},
      {"LuaCodeBridge.StopStopWatch(nil)", "0.0"},
      {"LuaCodeBridge.GetGameModeNumOfTime(1)", "0"},
      {"LuaCodeBridge.TryCallVoidFuncVoid(nil)", "false"},
      {"LuaCodeBridge.GetI2LocTeam('Team_Red', {})", ""},
      {"LuaCodeBridge.LoadLevelAsync('Nowhere')", "nil"},
  };
  // tostring lets numbers, booleans, texts and nil share one table of expected texts. It also
  // keeps the number kind visible: "0.0" is a float result, "0" an integer.
  for (const auto& [call, result] : results) EXPECT_EQ(Text("tostring(" + std::string(call) + ")"), result) << call;
  // The rest do nothing and raise nothing.
  Logs logs;
  // All these calls form one chunk. If one raised, the calls after it would not run, so a failure
  // here says nothing about the later ones.
  Run(R"(
    LuaCodeBridge.BattleServerTryDisconnected(true)
    LuaCodeBridge.BattleUseFacial(1, "smile")
    LuaCodeBridge.GameMgrStartPushMyMap("12")
    LuaCodeBridge.GameMgrEndPushMap()
    LuaCodeBridge.RefreshCharacterMiscSet()
    LuaCodeBridge.SendPlayerGameOverReward(1, 2, 3, 4, 5, 6)
    LuaCodeBridge.SendPlayerGameOverPassReward(1, 2, 3, 4, 5, 6)
    LuaCodeBridge.SetLocalPlayerSyncSeasonScore(1, 2)
    LuaCodeBridge.SetLocalPlayerSyncReward(1, 2, 3, 4)
    LuaCodeBridge.SetLocalPlayerSyncPassReward(1, 2, 3)
    LuaCodeBridge.SetAIPlayerSyncReward(1, 2, 3)
    LuaCodeBridge.ForceGameOver()
    LuaCodeBridge._StopAutomaticChangeCameraAndStillFollow()
    LuaCodeBridge._BtnChangeCameraFollowPlayer()
    LuaCodeBridge._StartMultiTouch()
    LuaCodeBridge._StopMultiTouch()
    LuaCodeBridge.GameMgrTeam2V2PreLoadingDone()
    LuaCodeBridge.SetSettingsQualityLevelUltimate()
    LuaCodeBridge.SettingsSyncMovementUI()
    LuaCodeBridge.SettingsSyncCancelFire()
    LuaCodeBridge.SettingsSyncDrop()
    LuaCodeBridge.SetJoyStickPos()
    LuaCodeBridge.SetSettingsAlphaValue(0.5)
    LuaCodeBridge.SetSettingMusicVolume(0.5)
    LuaCodeBridge.SetScaleMusicVolume(0.5)
    LuaCodeBridge.ResumeMusicAndEffectVolume()
    LuaCodeBridge.SettingsChatVoice(true)
    LuaCodeBridge.SettingsFacial(true)
    LuaCodeBridge.MainThreadStartHeartBeat(5)
    LuaCodeBridge.MainThreadStopHeartBeat()
    LuaCodeBridge.MainThreadResumeHeartBeat()
    LuaCodeBridge.PostPerFrameTask(function() end)
  )");
  EXPECT_EQ(logs.ErrorCount(), 0);
  // The map name "12" passed to GameMgrStartPushMyMap must not have been kept, since there is no
  // game manager to push it.
  EXPECT_TRUE(LuaCodeBridge::_my_map.empty());
  // The setters above were given true and Ultimate, yet the getters still answer false and 3.
  // Nothing remembers a setting for a settings object that may come later.
  EXPECT_EQ(Text("tostring(LuaCodeBridge.SettingsGetFacial())"), "false");
  EXPECT_EQ(Number("LuaCodeBridge.SettingsGetQualityLevel()"), 3);
}

TEST_F(LuaCodeBridgeTest, ChildIndicesAreRangeCheckedAndObjectsCloneUnderTheirParent) {
  rt::GameObject* parent = rt::GameObject::Create("Parent");
  // The creation order fixes the indices: c0 is child 0 and c1 is child 1, so 2 is the first index
  // out of range.
  for (const char* n : {"c0", "c1"}) rt::GameObject::Create(n)->transform()->SetParent(parent->transform());
  Bind("parent", parent->transform());
  EXPECT_EQ(Global("LuaCodeBridge.TransformDestroyChild(parent, 2)").storage(), rt::lua::LuaValue(false).storage());
  EXPECT_EQ(Global("LuaCodeBridge.TransformDestroyChild(parent, -1)").storage(), rt::lua::LuaValue(false).storage());
  EXPECT_TRUE(Global("LuaCodeBridge.TransformTryGetChild(parent, 2)").isNil());
  EXPECT_EQ(Text("LuaCodeBridge.TransformTryGetChild(parent, 1).gameObject.name"), "c1");
  // Destruction takes effect at the end of a frame, so a wrongly accepted index would show in the
  // child count only after one has run.
  Frames(1);
  EXPECT_EQ(parent->transform()->childCount(), 2);
  EXPECT_EQ(Global("LuaCodeBridge.TransformDestroyFirstChild(parent)").storage(), rt::lua::LuaValue(true).storage());
  Frames(1);
  ASSERT_EQ(parent->transform()->childCount(), 1);
  // With c0 gone, c1 has moved up to index 0. Indices a script kept from before a destroy may no
  // longer fit.
  EXPECT_EQ(parent->transform()->children()[0]->gameObject()->name(), "c1");

  // The parent is cloned under itself, so the copy becomes its second child beside c1. It counts
  // at once, without a frame.
  Run("copy = LuaCodeBridge.GameObjectInstantiate(parent.gameObject, parent, false)");
  EXPECT_EQ(parent->transform()->childCount(), 2);
  // Both statements are in one chunk, so the question is asked before a frame can end and the copy
  // still counts as alive.
  Run("LuaCodeBridge.GameObjectDestroy(copy) gone = LuaCodeBridge.IsNativeNil(copy)");
  EXPECT_EQ(Global("gone").storage(), rt::lua::LuaValue(false).storage());  // destroyed at the frame's end
  Frames(1);
  // The script's variable keeps its value after the object is destroyed, so a plain comparison
  // with nil would not notice. IsNativeNil covers both the dead object and a real nil.
  EXPECT_EQ(Global("LuaCodeBridge.IsNativeNil(copy)").storage(), rt::lua::LuaValue(true).storage());
  EXPECT_EQ(Global("LuaCodeBridge.IsNativeNil(nil)").storage(), rt::lua::LuaValue(true).storage());
}

TEST_F(LuaCodeBridgeTest, ClipLengthsComeFromTheControllersClipsByName) {
  auto* animator = rt::GameObject::Create("Hero")->AddComponent<rt::Animator>();
  Bind("animator", animator);
  EXPECT_EQ(Number("LuaCodeBridge.GetClipLength(animator, 'Run')"), 0);  // no controller
  auto* controller = rt::Object::New<rt::AnimatorController>();
  rt::AnimatorLayerDef layer;
  layer.states.push_back({"Idle", rt::Object::New<rt::AnimationClip>("Idle", 2.0f), 1});
  // Run is the second state and has another length than Idle, so a lookup that simply took the
  // first clip would give 2 and fail.
  layer.states.push_back({"Run", rt::Object::New<rt::AnimationClip>("Run", 0.75f), 1});
  controller->layers.push_back(layer);
  animator->SetRuntimeAnimatorController(controller);
  EXPECT_FLOAT_EQ(float(Number("LuaCodeBridge.GetClipLength(animator, 'Run')")), 0.75f);
  // An unknown name gives 0, as a missing controller does. A script cannot tell the two apart from
  // the result.
  EXPECT_EQ(Number("LuaCodeBridge.GetClipLength(animator, 'Jump')"), 0);
  EXPECT_EQ(Number("LuaCodeBridge.GetClipLength(animator, '')"), 0);
}

TEST_F(LuaCodeBridgeTest, ScriptMessagesAndVideosAndQuietHelpers) {
  // WriteInt32 is called on the new message and its result is assigned, so `m` is a message only
  // if the write function returns one.
  Run("m = LuaCodeBridge.CreateMsgLuaMsg():WriteInt32(3) c = LuaCodeBridge.CreateMsgLuaMsgCustom()");
  auto m = Global("m");
  ASSERT_FALSE(m.isNil());
  EXPECT_EQ(Number("m.Type"), int(MsgType::LUA_MSG));
  EXPECT_EQ(Number("c.Type"), int(MsgType::CUSTOM_CMD));
  // A custom message carries two types: the outer one only says that it is custom, and CustomType
  // says which kind it is.
  EXPECT_EQ(Number("c.CustomType"), int(CustomMsgType::lua_msg));

  // Three calls but one movie. The empty name and the path that climbs out with ".." are dropped,
  // while the accepted name is placed under the videos folder.
  Run(R"(LuaCodeBridge.PlayVideo("intro.mp4") LuaCodeBridge.PlayVideo("") LuaCodeBridge.PlayVideo("../../secret"))");
  ASSERT_EQ(rt::Handheld::playedMovies().size(), 1u);
  EXPECT_EQ(rt::Handheld::playedMovies()[0].path, "AssetBundles/videos/intro.mp4");
  EXPECT_EQ(rt::Handheld::playedMovies()[0].control, rt::FullScreenMovieControlMode::Hidden);

  Run("list = LuaCodeBridge.NewListString() LuaCodeBridge.EventsFire('ui', 'x')");
  EXPECT_EQ(Number("#list"), 0);
  // The evaluated text runs in the same Lua state, so the global it sets is visible to the next
  // check.
  Run("LuaCodeBridge.EvalLuaScript('evaluated = 1 + 1')");
  EXPECT_EQ(Number("evaluated"), 2);
}

TEST_F(LuaCodeBridgeTest, AreaClicksReportTapsInsideAndOutsideAndReuseFreedIds) {
  rt::Screen::SetResolution(1136, 640);
  rt::Transform* tip = Rect({200, 100}, {500, 300});  // covers x 400-600, y 250-350
  Bind("tip", tip);
  // Only `again` writes to `heard`: `first` is unregistered and `third` has an empty callback.
  // Each tap below therefore adds exactly one entry.
  Run(R"(
    function Note(inside) heard[#heard + 1] = inside and "in" or "out" end
    first = LuaCodeBridge.RegisterAreaClick(tip, Note)
    LuaCodeBridge.UnRegisterAreaClick(first)
    again = LuaCodeBridge.RegisterAreaClick(tip, Note)
    third = LuaCodeBridge.RegisterAreaClick(tip, function() end)
  )");
  EXPECT_EQ(Number("first"), 1);
  // An id is valid only until it is unregistered. 1 is handed out again at once, so a script
  // should drop its id after using it, or it may remove another registration.
  EXPECT_EQ(Number("again"), 1);
  EXPECT_EQ(Number("third"), 2);

  // Presses and releases are seen only when a frame runs. The pointer is placed before the button
  // goes down, and the last frame lets the watcher see the release.
  auto click = [&](rt::Vector2 at, int frames) {
    rt::Input::SetMousePosition(at);
    rt::Input::SetMouseButton(0, true);
    Frames(frames);
    rt::Input::SetMouseButton(0, false);
    Frames(1);
  };
  // (450, 300) lies within x 400-600 and y 250-350, so it is an inside tap; the (100, 100) of the
  // next click is outside on both axes.
  click({450, 300}, 1);
  click({100, 100}, 1);
  click({450, 300}, 40);  // held 0.66 s: a long press still counts as a tap
  // A drag across the screen is no tap.
  rt::Input::SetMousePosition({100, 100});
  // The frame before the move makes the press register at (100, 100). Without it the pointer would
  // only be seen at (450, 300), and this would be an ordinary inside tap.
  rt::Input::SetMouseButton(0, true);
  Frames(1);
  rt::Input::SetMousePosition({450, 300});
  Frames(1);
  rt::Input::SetMouseButton(0, false);
  Frames(1);
  // Four gestures but three entries: the drag adds nothing, not even an "out".
  EXPECT_EQ(Text("table.concat(heard, ',')"), "in,out,in");
  // The UI manager's clearing taps the origin: an outside tap for every tip.
  AreaClick::ClearScreen();
  // No frame runs after the clearing, so the callback must have been called directly from it.
  EXPECT_EQ(Text("heard[#heard]"), "out");
}

TEST_F(LuaCodeBridgeTest, PopUpsAreMovedBackInsideTheScreen) {
  // Half of this size is 568 x 320. The anchored positions below count from the screen's centre,
  // so its edges lie at -568 and 568 across and at -320 and 320 upwards.
  rt::Screen::SetResolution(1136, 640);
  // A 200 x 100 tip centred 105 units right of the left edge (5 units of gap) on a 1136 x 640 screen.
  rt::GameObject* go = rt::GameObject::Create("Tip");
  auto* r = go->AddComponent<rt::RectTransform>();
  r->SetSizeDelta({200, 100});
  r->SetPivot({0.5f, 0.5f});
  r->SetAnchoredPosition({-568 + 105, 0});
  Bind("tip", go->transform());
  Run("LuaCodeBridge.UIPosCorrect(tip)");
  // The centre moves from -463 to -448, which takes the left edge from -563 to -548, 20 units
  // inside the screen.
  EXPECT_FLOAT_EQ(r->anchoredPosition().x, -568 + 100 + 20);  // its gap is now the margin
  // The tip reaches only 50 units above and below the centre, so the vertical position needs no
  // correction and must stay as it was.
  EXPECT_FLOAT_EQ(r->anchoredPosition().y, 0);
  // A top-pivot tip above the top edge comes down by the margin.
  r->SetPivot({0.5f, 1});
  // With the pivot at the top, y is the tip's upper edge: 330 is 10 units above the screen's edge
  // at 320, and the correction brings it down to 300.
  r->SetAnchoredPosition({0, 330});
  Run("LuaCodeBridge.UIPosCorrect(tip)");
  EXPECT_FLOAT_EQ(r->anchoredPosition().y, 320 - 20);
}

TEST(AreaRectTest, RectanglesFromTransformsDesignSizesAndTheirErrors) {
  // This case has no fixture, so it starts the engine itself and resets the static state as its
  // last step. The checks between are non-fatal, so the reset is reached even when one fails.
  rt::Engine::Init();
  rt::Screen::SetResolution(2272, 1280);
  rt::GameObject* go = rt::GameObject::Create("Box");
  auto* r = go->AddComponent<rt::RectTransform>();
  r->SetSizeDelta({100, 50});
  r->SetPivot({0, 1});
  go->transform()->SetPosition({10, 200, 0});
  go->transform()->SetLocalScale({2, 2, 1});
  // The pivot (0, 1) puts the position at the top left corner. The scale doubles 100 x 50 to 200 x
  // 100, so the box spans x 10-210 and y 100-200, and its stored y is the lower edge.
  AreaRect fromTransform(go->transform(), nullptr, true);
  EXPECT_FLOAT_EQ(fromTransform.m_rect.x, 10);
  EXPECT_FLOAT_EQ(fromTransform.m_rect.y, 100);
  EXPECT_FLOAT_EQ(fromTransform.m_rect.width, 200);
  EXPECT_TRUE(fromTransform.IsContain({11, 150}));
  EXPECT_FALSE(fromTransform.IsContain({9, 150}));
  // A rectangle in design units is scaled to the real screen: 2272 over 1136 is 2, so x 10 becomes
  // 20 and height 50 becomes 100.
  AreaRect design(rt::Rect(10, 20, 100, 50), {1136, 640}, nullptr, false);
  EXPECT_FLOAT_EQ(design.m_rect.x, 20);
  EXPECT_FLOAT_EQ(design.m_rect.height, 100);
  Logs logs;
  // A plain game object has no RectTransform. A callback is passed so that the empty m_callback
  // afterwards shows the constructor dropped it: the object exists but can report no taps.
  AreaRect bad(
      rt::GameObject::Create("Plain")->transform(), [](bool) {}, true);
  EXPECT_FALSE(bad.m_callback);
  EXPECT_THAT(logs.Errors(), ElementsAre("AreaRect component must be RectTransform"));
  rt::Statics::ResetAll();
}

}  // namespace
}  // namespace uitest
