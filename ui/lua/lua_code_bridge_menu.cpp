// The scripts' menu-scene functions: the practice ground's characters, free weapons, sign posts,
// notice, camera and placement points, and dressing the local character in the stored skins.
// Outside the menu scene the menu functions do nothing.
#include <fmt/format.h>

#include <charconv>
#include <stdexcept>

#include "app/scene/scene_mgr.h"
#include "characters/body/player_root_script.h"
#include "characters/controls/ui_movement_ui.h"
#include "characters/skins/character_looks.h"
#include "characters/skins/character_skin.h"
#include "characters/skins/h_player_mgr.h"
#include "characters/skins/player_base.h"
#include "characters/skins/skin_part.h"
#include "foundation/config/config_loader.h"
#include "foundation/config/config_tables.h"
#include "foundation/config/static_data.h"
#include "foundation/containers/hash_table.h"
#include "foundation/containers/json.h"
#include "game/lobby/hide_change_scene_object.h"
#include "game/lobby/scene_game_login.h"
#include "net/battle/battle_server.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/render/camera.h"
#include "runtime/render/light.h"
#include "ui/lua/lua_code_bridge.h"
#include "ui/widgets/ui_notify.h"

namespace {

// The menu scene's manager while the menu scene runs, else null.
SceneGameLogin* Menu() { return SceneGameLogin::isInGameLogin ? SceneGameLogin::ins() : nullptr; }

// Null comes back both for an empty reference and for an object without the component, so callers
// need just one test.
PlayerRootScript* RootOf(const rt::Ref<rt::GameObject>& go) {
  return go ? go->GetComponent<PlayerRootScript>() : nullptr;
}

// Whether a 0-based weapon index names a row of the weapon table (any index without a table).
bool InWeaponTable(int32_t id) {
  // Negative ids go first, because the cast to size_t below would turn -1 into a huge number. This
  // holds even when no table is loaded.
  if (id < 0) return false;
  ConfigLoader* loader = ConfigLoader::ins();
  ConfigWeaponAimer* table = loader ? loader->GetConfig<ConfigWeaponAimer>() : nullptr;
  // With a table of 30 rows, 29 passes and 30 does not. Without a table there is nothing to check
  // against, so 0 and above is accepted.
  return !table || size_t(id) < table->weaponIndex.size();
}

// Only adds parts and takes none off, so the caller unloads the old ones first, as
// ReadSkinFromStaticData does.
void DressInStoredSkins(Skin::CharacterSkin& skin) {
  const SkinIdLists& lists = StaticData::GetSelfSkins();
  // Part types run from 1 to 20 and index the lists directly, so the lists need at least 21 slots;
  // slot 0 is not read here.
  for (int type = 1; type <= 20; ++type) {
    const auto& ids = lists[size_t(type)];
    // A type without a stored list is skipped; a type with several ids has each of them loaded in
    // list order.
    if (!ids) continue;
    for (const std::string& id : *ids) skin.LoadSkinPart(type, id);
  }
}

}  // namespace

rt::GameObject* LuaCodeBridge::GetAttackTargetHead() {
  SceneGameLogin* m = Menu();
  return m ? m->GetAttackTargetHead() : nullptr;
}

void LuaCodeBridge::GameLoginStartSpawnWeapons() {
  if (SceneGameLogin* m = Menu()) m->StartSpawnWeapons();
}

void LuaCodeBridge::GameLoginRemoveSpawnWeapons() {
  if (SceneGameLogin* m = Menu()) m->RemoveSpawnWeapons();
}

// Turns a script's "key:value" text into weapon ids. The keys are ignored and just the values
// count. A value that is not a number throws, while a number outside the weapon table is logged
// and left out: "1:4,2:-3" gives 4 alone.
std::vector<int32_t> LuaCodeBridge::SpawnWeaponList(const std::string& json) {
  std::vector<int32_t> ids;
  // The flat form drops a last pair without its ","; a script's list keeps it ("1:4,2:7" is 4 and
  // 7, "1:x" is refused).
  const std::string text = json.empty() || json.back() == ',' ? json : json + ",";
  // The decoded table is held: a range over a temporary's member outlives the temporary.
  const auto decoded = Json::Decode(text);
  for (const auto& [key, value] : decoded->GetHashtable().entries()) {
    int32_t id = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), id);
    // from_chars stops at the first character it cannot use and still reports success, so "7x"
    // would pass as 7 without the comparison of end. A number too large for int32_t is caught by
    // ec.
    if (value.empty() || ec != std::errc() || end != value.data() + value.size())
      throw std::invalid_argument("GameLoginSetSpawnWeapons: \"" + value + "\" is not a whole number");
    ids.push_back(id);
  }
  std::vector<int32_t> kept;
  // Runs after the whole text has been read, so a malformed value throws before any id is logged
  // or kept.
  for (int32_t id : ids) {
    if (InWeaponTable(id))
      kept.push_back(id);
    else
      rt::Debug::LogError(fmt::format("GameLoginSetSpawnWeapons: weapon {} is not in the weapon table", id));
  }
  return kept;
}

void LuaCodeBridge::GameLoginSetSpawnWeapons(const std::string& json) {
  SceneGameLogin* m = Menu();
  // Empty text leaves the current list alone; it does not clear it. Text whose ids all fall
  // outside the table does go through, as an empty list.
  if (!m || json.empty()) return;
  // Read whole first: a bad value leaves the list as it was.
  m->SetSpawnWeapons(SpawnWeaponList(json));
}

void LuaCodeBridge::GameLoginSetTargetPlayerJointRendererVisible(int16_t visibleValue) {
  if (SceneGameLogin* m = Menu()) m->SetTargetPlayerJointRendererVisible(visibleValue);
}

void LuaCodeBridge::GameLoginTrySetTargetPlayerJointRendererVisible() {
  if (SceneGameLogin* m = Menu()) m->TrySetTargetPlayerJointRendererVisible();
}

// Part ids start at 1 and the skin id must have text; anything else is dropped silently before it
// reaches the manager.
void LuaCodeBridge::GameLoginLoadTargetPlayerSkinPart(int partId, const std::string& skinId) {
  SceneGameLogin* m = Menu();
  if (m && partId > 0 && !skinId.empty()) m->LoadTargetPlayerSkinPart(partId, skinId);
}

void LuaCodeBridge::GameLoginLoadSelfPlayerSkinPart(int partId, const std::string& skinId) {
  SceneGameLogin* m = Menu();
  if (!m || partId <= 0 || skinId.empty()) return;
  // Unlike the target's version, this loads straight into the current player's skin. The player,
  // its root script and the skin can each be missing, and any gap makes the call do nothing.
  PlayerRootScript* root = RootOf(m->currentPlayer);
  if (Skin::CharacterSkin* skin = root ? root->skin.get() : nullptr) skin->LoadSkinPart(partId, skinId);
}

void LuaCodeBridge::GameLoginRemoveTargetSkinComponent() {
  if (SceneGameLogin* m = Menu()) m->RemoveTargetSkinComponent();
}

bool LuaCodeBridge::SetPlayerJointRenderVisible(int16_t visibleValue) {
  SceneGameLogin* m = Menu();
  if (!m) return false;
  // The manager's call gives no result to pass on, so true means that the menu scene was running,
  // not that a joint changed.
  m->SetCurrentPlayerJointRendererVisible(visibleValue);
  return true;
}

void LuaCodeBridge::GameLoginSetSignPostVisible(bool isVisible) {
  // The test here is whether HideChangeSceneObject exists, not whether the menu scene runs.
  if (HideChangeSceneObject* h = HideChangeSceneObject::ins()) h->SetSignPostVisible(isVisible);
}

bool LuaCodeBridge::SetCanGoNextScene(bool visible) {
  HideChangeSceneObject* h = HideChangeSceneObject::ins();
  if (!h) return false;
  // Only false acts, by hiding everything. Passing true shows nothing again; it just reports that
  // the object exists.
  if (!visible) h->HideAllThing();
  return true;
}

void LuaCodeBridge::GameLoginHideNotify() {
  if (UINotifyLogin* n = UINotifyLogin::ins.get()) n->HideNotify();
}

void LuaCodeBridge::GameLoginResumeNotify() {
  if (UINotifyLogin* n = UINotifyLogin::ins.get()) n->ResumeNotify();
}

void LuaCodeBridge::SetMainCityCameraDepth(int depth) {
  // Asks for the manager directly instead of through Menu(), so it also works while isInGameLogin
  // is off, provided the manager exists.
  SceneGameLogin* m = SceneGameLogin::ins();
  if (!m) return;
  if (rt::Camera* camera = m->m_MainCityCamera.get()) camera->SetDepth(float(depth));
  // The light and the walking controls switch at different depths: at 18 walking is on and the
  // light off, at 19 both are off, and at 20 the light is on and walking off.
  if (rt::Light* light = m->m_LoginLight.get()) light->gameObject()->SetActive(depth >= 20);
  // Above the panels' own cameras the menu owns the screen: no walking then.
  UIMovementUI::TrySetActive(depth < 19);
}

void LuaCodeBridge::SetMainCityCameraEulerAngleY(float angle) {
  SceneGameLogin* m = SceneGameLogin::ins();
  rt::Camera* camera = m ? m->m_MainCityCamera.get() : nullptr;
  if (!camera) return;
  rt::Transform* t = camera->transform();
  // The angles are read and written back whole so that x and z keep their values and only y is
  // replaced.
  rt::Vector3 e = t->localEulerAngles();
  e.y = angle;
  t->SetLocalEulerAngles(e);
}

void LuaCodeBridge::SetPlayerPos(int pos, int64_t playerId) {
  SceneGameLogin* m = SceneGameLogin::ins();
  PlayerBase* player = HPlayerMgr::GetPlayerBase(playerId);
  // pos is a 0-based index into m_PosList: with three points, 0 to 2 are accepted and 3 is
  // ignored.
  if (!m || !player || pos < 0 || size_t(pos) >= m->m_PosList.size()) return;
  rt::Transform* point = m->m_PosList[size_t(pos)].get();
  if (!point) return;
  rt::Transform* t = player->transform();
  // The local values are taken before the parent changes and put back after it, so the player
  // keeps its offset relative to the new point. One at local zero ends up exactly on the point.
  const rt::Vector3 position = t->localPosition();
  const rt::Quaternion rotation = t->localRotation();
  const rt::Vector3 scale = t->localScale();
  t->SetParent(point, false);
  t->SetLocalPosition(position);
  t->SetLocalRotation(rotation);
  t->SetLocalScale(scale);
}

// Creating the local player is the manager's Revive; there is no separate creation path here.
void LuaCodeBridge::CreateLoginSceneLocalPlayer() {
  if (SceneGameLogin* m = Menu()) m->Revive();
}

void LuaCodeBridge::CreateLoginSceneAIPlayer() {
  if (SceneGameLogin* m = Menu()) m->CreateTargetPlayer();
}

void LuaCodeBridge::RemoveLoginSceneLocalPlayer() {
  if (SceneGameLogin* m = Menu()) m->RemoveLocalPlayer();
}

void LuaCodeBridge::RemoveLoginSceneAIPlayer() {
  if (SceneGameLogin* m = Menu()) m->RemoveTargetAI();
}

void LuaCodeBridge::SetActiveAllCameras(bool activeState) {
  if (SceneGameLogin* m = Menu()) m->SetActiveAllCameras(activeState);
}

// Has no Menu() test, since it is the way into that scene from elsewhere.
void LuaCodeBridge::GoGameLogin() { SceneMgr::LoadLevel("GameLogin"); }

// Every path returns true, so the result does not tell a script whether anything was dressed.
bool LuaCodeBridge::ReadSkinFromStaticData() {
  PlayerRootScript* self = PlayerRootScript::self();
  if (!self) return true;
  Skin::CharacterSkin* skin = self->skin.get();
  // Old parts come off before the stored ones go on, so that a type missing from the stored lists
  // does not keep its former part. While a BattleServer instance exists the function stops after
  // this step and the character stays without the stored skins.
  if (skin) skin->cskinunload_skin_parts();
  if (!skin || BattleServer::HasInstance()) return true;
  DressInStoredSkins(*skin);
  return true;
}

bool LuaCodeBridge::ClearSelfSkin() {
  PlayerRootScript* self = PlayerRootScript::self();
  if (!self) return true;
  // The head ball and the skin parts are reset separately, so a character lacking one still has
  // the other cleared.
  if (PlayerHeadVisual* head = self->GetComponentInChildren<PlayerHeadVisual>(true))
    head->SetBallMode(int(Skin::Head3DType::DefaultBall));
  if (Skin::CharacterSkin* skin = self->skin.get()) skin->cskinunload_skin_parts();
  return true;
}

bool LuaCodeBridge::LoadLobbySceneSkin(const std::string&, const std::string&) {
  PlayerRootScript* self = PlayerRootScript::self();
  if (Skin::CharacterSkin* skin = self ? self->skin.get() : nullptr) skin->cskinunload_skin_parts();
  return true;
}

// SpawnWeaponList is not registered: scripts reach it only through GameLoginSetSpawnWeapons, which
// adds the menu scene and empty text checks.
void LuaCodeBridge::DescribeMenu(rt::TypeBuilder<LuaCodeBridge>& t) {
  using B = LuaCodeBridge;
  t.Method("GetAttackTargetHead", &B::GetAttackTargetHead);
  t.Method("GameLoginStartSpawnWeapons", &B::GameLoginStartSpawnWeapons);
  t.Method("GameLoginRemoveSpawnWeapons", &B::GameLoginRemoveSpawnWeapons);
  t.Method("GameLoginSetSpawnWeapons", &B::GameLoginSetSpawnWeapons);
  t.Method("GameLoginSetTargetPlayerJointRendererVisible", &B::GameLoginSetTargetPlayerJointRendererVisible);
  t.Method("GameLoginTrySetTargetPlayerJointRendererVisible", &B::GameLoginTrySetTargetPlayerJointRendererVisible);
  t.Method("GameLoginLoadTargetPlayerSkinPart", &B::GameLoginLoadTargetPlayerSkinPart);
  t.Method("GameLoginLoadSelfPlayerSkinPart", &B::GameLoginLoadSelfPlayerSkinPart);
  t.Method("GameLoginRemoveTargetSkinComponent", &B::GameLoginRemoveTargetSkinComponent);
  t.Method("SetPlayerJointRenderVisible", &B::SetPlayerJointRenderVisible);
  t.Method("GameLoginSetSignPostVisible", &B::GameLoginSetSignPostVisible);
  t.Method("SetCanGoNextScene", &B::SetCanGoNextScene);
  t.Method("GameLoginHideNotify", &B::GameLoginHideNotify);
  t.Method("GameLoginResumeNotify", &B::GameLoginResumeNotify);
  t.Method("SetMainCityCameraDepth", &B::SetMainCityCameraDepth);
  t.Method("SetMainCityCameraEulerAngleY", &B::SetMainCityCameraEulerAngleY);
  t.Method("SetPlayerPos", &B::SetPlayerPos);
  t.Method("CreateLoginSceneLocalPlayer", &B::CreateLoginSceneLocalPlayer);
  t.Method("CreateLoginSceneAIPlayer", &B::CreateLoginSceneAIPlayer);
  t.Method("RemoveLoginSceneLocalPlayer", &B::RemoveLoginSceneLocalPlayer);
  t.Method("RemoveLoginSceneAIPlayer", &B::RemoveLoginSceneAIPlayer);
  t.Method("SetActiveAllCameras", &B::SetActiveAllCameras);
  t.Method("GoGameLogin", &B::GoGameLogin);
  t.Method("ReadSkinFromStaticData", &B::ReadSkinFromStaticData);
  t.Method("ClearSelfSkin", &B::ClearSelfSkin);
  t.Method("LoadLobbySceneSkin", &B::LoadLobbySceneSkin);
}
