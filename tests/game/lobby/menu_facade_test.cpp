// The scripts' menu-scene functions on the packaged "GameLogin": the menu camera's depth with the
// login light and the movement controls, the free weapons' list from the flat key:value text,
// the placement points, the local character made anew for a new own account id, and nothing at
// all once the menu scene is gone.
#include <gmock/gmock.h>

#include "characters/controls/ui_movement_ui.h"
#include "characters/skins/h_player_mgr.h"
#include "characters/skins/player_base.h"
#include "game/lobby/hide_change_scene_object.h"
#include "runtime/render/camera.h"
#include "runtime/render/light.h"
#include "tests/game/menu_scene_fixture.h"
#include "tests/support/log_capture.h"
#include "ui/lua/lua_code_bridge.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

// A showcase avatar with nothing to dress.
class BareAvatar : public PlayerBase {};

// The helpers tell a script that failed apart from one that answered, so that a broken call can't
// pass as a false or nil result.
class MenuFacadeTest : public menutest::MenuSceneTest {
 protected:
  // The fatal assertion leaves this helper alone: the calling test goes on after a script error,
  // though it is marked as failed.
  void Run(const std::string& text) { ASSERT_TRUE(lua->state()->DoString(text)) << text; }
  // Empty when the script fails, returns nothing or returns something other than a boolean, so
  // comparing with false succeeds only on a real false.
  std::optional<bool> Flag(const std::string& expr) {
    auto r = lua->state()->Eval("return " + expr);
    if (!r || r->empty() || !(*r)[0].is<bool>()) return std::nullopt;
    return (*r)[0].as<bool>();
  }
  // A call that returns no value counts as nil, while a script that fails to run gives false.
  bool Nil(const std::string& expr) {
    auto r = lua->state()->Eval("return " + expr);
    return r && (r->empty() || (*r)[0].isNil());
  }
  // pcall turns a raised error into its second result, which select picks out. When the call
  // succeeds there is no second result, so the expression falls back to 'no error'.
  std::string ErrorOf(const std::string& call) {
    auto r = lua->state()->Eval("return select(2, pcall(function() " + call + " end)) or 'no error'");
    return r && !r->empty() && (*r)[0].is<std::string>() ? (*r)[0].as<std::string>() : "<no text>";
  }
};

// The menu camera must be the very object at the head of the camera list, and the three placement
// points are the ones that the player placement test below indexes.
TEST_F(MenuFacadeTest, TheSceneNamesItsMenuCameraLoginLightAndPlacementPoints) {
  ASSERT_TRUE(ground->m_MainCityCamera);
  EXPECT_EQ(ground->m_MainCityCamera.get(), ground->LoginScene_Cameras[0].get());
  ASSERT_TRUE(ground->m_LoginLight);
  ASSERT_EQ(ground->m_PosList.size(), 3u);
  for (const auto& p : ground->m_PosList) EXPECT_TRUE(p);
}

TEST_F(MenuFacadeTest, TheCameraDepthSwitchesTheLoginLightAndTheMovementControls) {
  rt::GameObject* controls = rt::GameObject::Create("MovementUI");
  controls->AddComponent<UIMovementUI>();
  struct Case {
    int depth;
    bool light;
    bool controls;
  } cases[] = {{18, false, true}, {19, false, false}, {20, true, false}, {5, false, true}, {40, true, false}};
  // The rows run on one scene, each starting from the state the former left. They pin both limits:
  // the controls show up to 18, the light from 20, and at 19 both are off. Going 20, 5, 40 then
  // checks that each switch also works backwards.
  for (const Case& c : cases) {
    Run("LuaCodeBridge.SetMainCityCameraDepth(" + std::to_string(c.depth) + ")");
    EXPECT_EQ(ground->m_MainCityCamera->depth(), float(c.depth));
    EXPECT_EQ(ground->m_LoginLight->gameObject()->activeSelf(), c.light) << c.depth;
    EXPECT_EQ(controls->activeSelf(), c.controls) << c.depth;
  }
  // The y angle changes alone.
  rt::Transform* cam = ground->m_MainCityCamera->transform();
  // Taken before the call, because the setter has to write the x and z angles back as they were.
  const rt::Vector3 before = cam->localEulerAngles();
  Run("LuaCodeBridge.SetMainCityCameraEulerAngleY(30)");
  EXPECT_NEAR(cam->localEulerAngles().y, 30, 1e-3);
  EXPECT_NEAR(cam->localEulerAngles().x, before.x, 1e-3);
  EXPECT_NEAR(cam->localEulerAngles().z, before.z, 1e-3);
}

TEST_F(MenuFacadeTest, TheSpawnListComesFromTheFlatTextAndABadValueKeepsIt) {
  struct Case {
    const char* text;
    std::vector<int32_t> list;
    const char* error;   // part of the script error, or null
    const char* logged;  // part of an error line, or null
  } cases[] = {
      {"1:4,2:7,", {4, 7}, nullptr, nullptr},
      {"1:x", {4, 7}, "\"x\" is not a whole number", nullptr},
      {"a:2,b:3,c:", {4, 7}, "\"\" is not a whole number", nullptr},
      {"1:0,2:11", {0, 11}, nullptr, nullptr},
      {"1:12,2:-1,3:5,", {5}, nullptr, "weapon 12 is not in the weapon table"},
  };
  // The rows share one practice ground, so a refused text has to leave the list of the row before:
  // both bad texts still expect 4 and 7 from the first. Keys are not checked, as the third row
  // fails on the empty value after "c:" and not on its letters. In the last row 12 and -1 are
  // dropped one by one and 5 is kept, without a script error.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Made anew for each row, so the count of one below refers to this row's call.
    testsupport::LogCapture log;
    const std::string call = std::string("LuaCodeBridge.GameLoginSetSpawnWeapons('") + c.text + "')";
    // A row with an expected error goes through the protected call, which hands the message back
    // as text; Run would report that same error as a test failure.
    if (c.error)
      EXPECT_THAT(ErrorOf(call), HasSubstr(c.error));
    else
      Run(call);
    EXPECT_EQ(ground->spawnWeaponIds, c.list);
    if (c.logged) {
      EXPECT_EQ(log.Count(rt::LogType::Error, c.logged), 1);
    }
  }
  // While spawning is on, a new list puts one of its weapons down.
  Run("LuaCodeBridge.GameLoginStartSpawnWeapons()");
  ASSERT_TRUE(ground->spawnWeapon);
  // The removal is complete after the next frame, hence the step before the reference is read.
  Run("LuaCodeBridge.GameLoginRemoveSpawnWeapons()");
  Frames(1);
  EXPECT_FALSE(ground->spawnWeapon);
}

TEST_F(MenuFacadeTest, APlayerGoesUnderAPlacementPointKeepingItsLocalPlacement) {
  rt::GameObject* go = rt::GameObject::Create("Showcase");
  PlayerBase* player = go->AddComponent<BareAvatar>();
  // Registered by hand under 77, the id by which the script calls below find the avatar.
  HPlayerMgr::s_PlayerDict[77] = player;
  // Uneven local values make a reparenting that keeps the world placement show up as a changed
  // local position or scale.
  go->transform()->SetLocalPosition(rt::Vector3(1, 2, 3));
  go->transform()->SetLocalScale(rt::Vector3(2, 2, 2));
  struct Case {
    int pos;
    int64_t id;
    rt::Transform* parent;
  } cases[] = {
      {3, 77, nullptr},  // the count of points: nothing
      {-1, 77, nullptr},
      {1, 78, nullptr},  // no such player
      {1, 77, ground->m_PosList[1].get()},
      {2, 77, ground->m_PosList[2].get()},
  };
  // The refused rows come first, while the avatar has no parent, and must leave it that way.
  // Positions count from 0: with three points, 2 is the last valid one and 3 is already outside.
  // The final row moves the avatar from one point to another.
  for (const Case& c : cases) {
    rt::Transform* was = go->transform()->parent();
    Run("LuaCodeBridge.SetPlayerPos(" + std::to_string(c.pos) + ", " + std::to_string(c.id) + ")");
    EXPECT_EQ(go->transform()->parent(), c.parent ? c.parent : was) << c.pos << " " << c.id;
    EXPECT_EQ(go->transform()->localPosition(), rt::Vector3(1, 2, 3));
    EXPECT_EQ(go->transform()->localScale(), rt::Vector3(2, 2, 2));
  }
}

TEST_F(MenuFacadeTest, ANewOwnAccountIdMakesTheMenuCharacterAnew) {
  Run("LuaCodeBridge.CreateLoginSceneLocalPlayer()");
  ASSERT_TRUE(ground->currentPlayer);
  rt::GameObject* first = ground->currentPlayer.get();
  EXPECT_EQ(ground->info->uuid(), "4711");
  // Storing the id is enough to replace the character: no script call and no frame lies between
  // this and the checks.
  StaticData::SetUUID("4712");
  ASSERT_TRUE(ground->currentPlayer);
  EXPECT_NE(ground->currentPlayer.get(), first);
  EXPECT_EQ(ground->info->uuid(), "4712");
  EXPECT_FALSE(ground->info->CanTakeDamage);
  // A text that is no id stores nothing and makes nothing.
  rt::GameObject* second = ground->currentPlayer.get();
  StaticData::SetUUID("x1");
  EXPECT_EQ(ground->currentPlayer.get(), second);
  // With a character present the function answers true; the test below expects false from the same
  // call without the menu scene.
  EXPECT_EQ(Flag("LuaCodeBridge.SetPlayerJointRenderVisible(3)"), true);
}

TEST_F(MenuFacadeTest, OutsideTheMenuSceneEveryMenuFunctionDoesNothing) {
  // Immediate destruction clears the scene flag without a frame. From here on the fixture's ground
  // pointer refers to a destroyed object and must not be used.
  rt::Object::DestroyImmediate(ground);
  ASSERT_FALSE(SceneGameLogin::isInGameLogin);
  // All calls run as one chunk, so an error raised by one of them would stop the rest and fail the
  // test.
  Run(R"(
    LuaCodeBridge.CreateLoginSceneLocalPlayer()
    LuaCodeBridge.CreateLoginSceneAIPlayer()
    LuaCodeBridge.GameLoginStartSpawnWeapons()
    LuaCodeBridge.GameLoginSetSpawnWeapons('1:4,')
    LuaCodeBridge.GameLoginSetTargetPlayerJointRendererVisible(1)
    LuaCodeBridge.GameLoginTrySetTargetPlayerJointRendererVisible()
    LuaCodeBridge.GameLoginLoadTargetPlayerSkinPart(1, '101')
    LuaCodeBridge.GameLoginLoadSelfPlayerSkinPart(1, '101')
    LuaCodeBridge.GameLoginRemoveTargetSkinComponent()
    LuaCodeBridge.SetActiveAllCameras(false)
    LuaCodeBridge.SetMainCityCameraDepth(20)
    LuaCodeBridge.SetMainCityCameraEulerAngleY(10)
    LuaCodeBridge.SetPlayerPos(0, 77)
    LuaCodeBridge.RemoveLoginSceneLocalPlayer()
    LuaCodeBridge.RemoveLoginSceneAIPlayer()
    LuaCodeBridge.GameLoginRemoveSpawnWeapons()
  )");
  // The two functions that return a value are asked separately, since their answer without a scene
  // is part of what scripts rely on: false and nil, not an error.
  EXPECT_EQ(Flag("LuaCodeBridge.SetPlayerJointRenderVisible(3)"), false);
  EXPECT_TRUE(Nil("LuaCodeBridge.GetAttackTargetHead()"));
  EXPECT_TRUE(rt::FindObjectsOfType<PlayerRootScript>().empty()) << "no character was made";
}

}  // namespace
