/*
 * Runs the menu scene's practice area: a local character, a dummy to hit and one free weapon at a
 * time. Update rebuilds the local character after its death, reports touches on the interface and
 * times how long the weapon lies near the dummy. Weapons form a loop: RandomCreateOneWeapon places
 * one, OneWeaponDestroyed starts a delay, and the end of the delay tries to place the next. The
 * two characters are kept apart by layer, and the objects are held by references that are tested
 * before use, since any of them may be gone.
 */
#include "game/lobby/scene_game_login.h"

#include "app/resources/misc_loader.h"
#include "app/resources/resources_mgr.h"
#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "characters/bots/auto_create_player.h"
#include "characters/bots/simple_ai2.h"
#include "characters/combat/player_aggress.h"
#include "characters/combat/player_info.h"
#include "characters/skins/character_skin.h"
#include "combat/weapons/weapon_armer.h"
#include "editor_panels/gallery/map_http_task.h"
#include "foundation/config/config_loader.h"
#include "foundation/config/config_tables.h"
#include "foundation/config/static_data.h"
#include "foundation/core/events.h"
#include "foundation/core/main_thread.h"
#include "game/modes/game_offline_mode.h"
#include "maps/serializable/serializable.h"
#include "net/battle/syncable_player.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/input/input.h"
#include "runtime/math/random.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/camera.h"
#include "runtime/render/light.h"
#include "runtime/ui/event_system.h"

struct SceneGameLoginReset {
  static void Run() {
    SceneGameLogin::ins_.reset();
    SceneGameLogin::isInGameLogin = false;
  }
};
RT_STATIC_RESET(SceneGameLogin, { SceneGameLoginReset::Run(); });

RT_TYPE(SceneGameLogin, rt::ScriptBehaviour) {
  t.Field("spawnPoint", &SceneGameLogin::spawnPoint);
  t.Field("LoginScene_Cameras", &SceneGameLogin::LoginScene_Cameras);
  t.Field("m_MainCityCamera", &SceneGameLogin::m_MainCityCamera);
  t.Field("m_LoginLight", &SceneGameLogin::m_LoginLight);
  t.Field("m_PosList", &SceneGameLogin::m_PosList);
}

namespace {

constexpr float kWeaponRespawnSeconds = 5;
constexpr float kSurroundRange = 4;
constexpr float kSurroundSeconds = 5;
constexpr float kHeldTouchCheck = 1;

void FireUi(const char* name) { Base::Events::ins()->FireLua("ui", name); }

PlayerRootScript* RootOf(const rt::Ref<rt::GameObject>& go) {
  return go ? go->GetComponent<PlayerRootScript>() : nullptr;
}

// The reference is cleared right away, so callers can test or refill it without waiting for the
// destruction to take effect.
void DestroyAndForget(rt::Ref<rt::GameObject>& go) {
  if (go) rt::Object::Destroy(go.get());
  go.reset();
}

}  // namespace

void SceneGameLogin::Awake() {
  isInGameLogin = true;
  ins_ = this;
  revivePos = rt::Vector3(0, 10, 6);
  targetPlayerPos = rt::Vector3(0, 0, -3);
  if (MainThread* m = MainThread::ins()) m->ClearPerFrameTask();
}

void SceneGameLogin::Start() {
  // The map editor's left-over document and capture queue go with those parts of the editor.
  if (ResourcesMgr* resources = ResourcesMgr::ins()) resources->UnloadUnusedAssets();
}

void SceneGameLogin::OnDestroy() {
  // If the next instance has already woken, ins_ points to it and the flag must stay true for it.
  if (ins_.get() == this) {
    isInGameLogin = false;
    ins_.reset();
  }
  if (ResourcesMgr* resources = ResourcesMgr::ins()) resources->UnloadUnusedAssets();
  if (MainThread* m = MainThread::ins()) m->ClearPerFrameTask();
}

// ---- the local character ----

rt::GameObject* SceneGameLogin::MakeCharacter(const std::string& suffix, const rt::Vector3& position, int layer) {
  return PracticeCharacter::Instantiate("SceneGameLogin", suffix, position, layer);
}

// Builds a new character instead of healing the old one. Without a MiscLoader it returns before
// touching the current character; otherwise the old body is destroyed immediately, so the two
// never stand in the scene together.
void SceneGameLogin::Revive() {
  if (!MiscLoader::ins()) return;
  if (currentPlayer) {
    rt::Object::DestroyImmediate(currentPlayer.get());
    currentPlayer.reset();
  }
  rt::GameObject* go = MakeCharacter("Local", revivePos, kLocalLayer);
  if (!go) return;
  currentPlayer = go;
  PlayerRootScript* root = go->GetComponent<PlayerRootScript>();
  // Kept for Update, which watches it for the character's death.
  info = root ? root->info.get() : nullptr;
  if (PlayerInfo* in = info.get()) {
    in->layer = kLocalLayer;
    in->SetUuid(StaticData::uuid ? *StaticData::uuid : std::string());
    in->SetLuuid(StaticData::luuid);
    in->CanTakeDamage = false;
  }
  if (!root) return;
  root->SetHasControl();
  // Kept so that RandomCreateOneWeapon can hold back while this character is armed.
  fighting = root->aggress.get();
  // The argument is evaluated first, so the skins are on before the joint value they yield is
  // applied.
  root->SetJointRendererVisible(LoadCurrentPlayerSkin());
  PlayerRootScript::SetColor(root, int(StaticData::colorId), kLocalLayer);
}

int16_t SceneGameLogin::LoadCurrentPlayerSkin() { return PracticeCharacter::DressInOwnSkins(RootOf(currentPlayer)); }

void SceneGameLogin::RemoveLocalPlayer() { DestroyAndForget(currentPlayer); }

void SceneGameLogin::SetCurrentPlayerJointRendererVisible(int16_t visibleValue) {
  if (PlayerRootScript* root = RootOf(currentPlayer)) root->SetJointRendererVisible(visibleValue);
}

void SceneGameLogin::SetCurrentPlayerLineRendererVisible(bool visible) {
  if (PlayerRootScript* root = RootOf(currentPlayer)) root->SetLineRendererVisible(visible);
}

// ---- the dummy ----

void SceneGameLogin::CreateTargetPlayer() {
  // The first call makes the dummy and later calls put the existing one back. Both then run the
  // same setup below, so the method can be called repeatedly without creating a second dummy.
  if (!targetPlayer) {
    rt::GameObject* go = MakeCharacter("AI", targetPlayerPos, kDummyLayer);
    if (!go) return;
    targetPlayer = go;
    // The cached torso and skin belonged to an earlier dummy and are looked up again on demand.
    targetTorso.reset();
    targetCharacterSkin.reset();
    PlayerRootScript* root = go->GetComponent<PlayerRootScript>();
    // The hip's offset from the root in the untouched starting pose; the reset branch needs it to
    // tell how far the body has strayed. Without a hip it is zero, and that branch leaves the
    // bodies alone.
    targetHipRest =
        root && root->hip ? root->hip->transform()->position() - go->transform()->position() : rt::Vector3::zero;
  } else if (targetPlayerPos != rt::Vector3::zero) {
    // A dummy that walked or was knocked away comes back standing where it was made.
    rt::GameObject* go = targetPlayer.get();
    // Reached only for a non-zero targetPlayerPos; a zero position means the dummy stays where it
    // is.
    go->transform()->SetPosition(targetPlayerPos);
    PlayerRootScript* root = go->GetComponent<PlayerRootScript>();
    if (root && root->hip) {
      // Read after the root has moved, so it covers only what is still missing. With a target of
      // (0, 0, -3), a rest offset of (0, 1, 0) and the hip now at (2, 0.5, 1), the shift is (-2,
      // 0.5, -4).
      const rt::Vector3 offset = targetPlayerPos + targetHipRest - root->hip->transform()->position();
      for (rt::Rigidbody* rb : go->GetComponentsInChildren<rt::Rigidbody>(true)) {
        // Each body gets the same shift, which keeps the parts' distances to each other; clearing
        // both velocities stops the dummy from flying on after the reset.
        rb->SetPosition(rb->position() + offset);
        rb->SetVelocity(rt::Vector3::zero);
        rb->SetAngularVelocity(rt::Vector3::zero);
      }
    }
  }
  rt::GameObject* go = targetPlayer.get();
  PlayerRootScript* root = go->GetComponent<PlayerRootScript>();
  go->SetActive(true);
  PracticeCharacter::PutOnLayer(go, kDummyLayer);
  if (!root) return;
  if (PlayerInfo* in = root->info.get()) {
    // The same id is stored as text and as a number, and the two must stay in step.
    in->SetUuid(std::to_string(kDummyUuid));
    in->SetLuuid(kDummyUuid);
    in->layer = kDummyLayer;
    // As 0 to 255 values this is 35, 235, 235.
    in->myColor = rt::Color(0.13725491f, 0.92156863f, 0.92156863f, 1);
    in->myEffectColor = rt::Color(0, 1, 1, 1);
    in->CanTakeDamage = false;
  }
  root->SetJointRendererVisible(0);
  // The check keeps repeated calls from stacking a second component.
  if (!go->GetComponent<JackstrawAI>()) go->AddComponent<JackstrawAI>();
  // Removed immediately, so the dummy no longer has its sync component when this method returns.
  if (SyncablePlayer* sync = go->GetComponent<SyncablePlayer>()) rt::Object::DestroyImmediate(sync);
}

void SceneGameLogin::RemoveTargetAI() {
  DestroyAndForget(targetPlayer);
  // Both caches point into the dummy being destroyed and must not be carried over to the next one.
  targetTorso.reset();
  targetCharacterSkin.reset();
}

rt::Transform* SceneGameLogin::TargetTorso() {
  // Searched on first use, inactive children included, then cached because Update asks for it
  // every frame while a weapon is out.
  if (!targetTorso && targetPlayer)
    if (auto* tag = targetPlayer->GetComponentInChildren<TagPlayerTorso>(true)) targetTorso = tag->transform();
  return targetTorso.get();
}

void SceneGameLogin::SetTargetPlayerJointRendererVisible(int16_t visibleValue) {
  PlayerRootScript* root = RootOf(targetPlayer);
  if (!root) {
    rt::Debug::LogError("can not find target player");
    return;
  }
  root->SetJointRendererVisible(visibleValue);
}

void SceneGameLogin::SetTargetPlayerLineRendererVisible(bool visible) {
  PlayerRootScript* root = RootOf(targetPlayer);
  if (!root) {
    rt::Debug::LogError("can not find target player");
    return;
  }
  root->SetLineRendererVisible(visible);
}

void SceneGameLogin::TrySetTargetPlayerJointRendererVisible() {
  PlayerRootScript* root = RootOf(targetPlayer);
  if (!root) {
    rt::Debug::LogError("TrySetTargetPlayerJointRendererVisible can not find target player");
    return;
  }
  // Unlike the setter that takes a value, this one uses the value of the skin being worn; a dummy
  // without a skin component is left unchanged.
  if (Skin::CharacterSkin* skin = root->skin.get()) root->SetJointRendererVisible(skin->GetJointVisibleValue());
}

void SceneGameLogin::LoadTargetPlayerSkinPart(int32_t partId, const std::string& skinId) {
  PlayerRootScript* root = RootOf(targetPlayer);
  // Part ids start at 1. A missing dummy is ignored here without the error the visibility setters
  // log.
  if (!root || partId <= 0 || skinId.empty()) return;
  if (!targetCharacterSkin) targetCharacterSkin = root->skin.get();
  if (Skin::CharacterSkin* skin = targetCharacterSkin.get()) skin->LoadSkinPart(partId, skinId);
}

void SceneGameLogin::RemoveTargetSkinComponent() {
  PlayerRootScript* root = RootOf(targetPlayer);
  if (!root) {
    rt::Debug::LogError("can not find target player");
    return;
  }
  if (Skin::CharacterSkin* skin = root->skin.get()) rt::Object::Destroy(skin);
  // Cleared with the component, so the next LoadTargetPlayerSkinPart reads root->skin again.
  targetCharacterSkin.reset();
}

rt::GameObject* SceneGameLogin::GetAttackTargetHead() {
  if (!targetPlayer) return nullptr;
  if (rt::Transform* head = targetPlayer->transform()->Find("Rigidbodies/Head")) return head->gameObject();
  // Our character template names its parts by letter: its head carries the head marker.
  if (auto* head = targetPlayer->GetComponentInChildren<TagPlayerHead>(true)) return head->gameObject();
  rt::Debug::LogError("can not find target head in game login scene");
  return nullptr;
}

void SceneGameLogin::BroadCastPlayerTakeDamage(rt::GameObject* target) {
  // Compares whole objects: the caller has to pass the dummy's root object, as one of its body
  // parts would not match.
  if (target && targetPlayer && target == targetPlayer.get()) FireUi("GameLogin_AttackTarget");
}

void SceneGameLogin::SetActiveAllCameras(bool activeState) {
  for (const auto& camera : LoginScene_Cameras)
    if (rt::Camera* c = camera.get()) c->SetEnabled(activeState);
}

// ---- free weapons ----

void SceneGameLogin::StartSpawnWeapons() {
  WeaponRevive = true;
  hasStartSpawnWeapons = true;
  // Refilled from the config on every start, which drops a list given earlier through
  // SetSpawnWeapons. Without the config the list stays empty and nothing spawns.
  spawnWeaponIds.clear();
  ConfigLoader* loader = ConfigLoader::ins();
  if (ConfigGeneral* general = loader ? loader->GetConfig<ConfigGeneral>() : nullptr)
    spawnWeaponIds.assign(general->loginSceneSpawnWeaponIds.begin(), general->loginSceneSpawnWeaponIds.end());
  RandomCreateOneWeapon();
}

void SceneGameLogin::RemoveSpawnWeapons() {
  WeaponRevive = false;
  // A respawn delay may still be running and is not stopped here; when it ends,
  // RandomCreateOneWeapon sees this flag and does nothing.
  hasStartSpawnWeapons = false;
  DestroyAndForget(spawnWeapon);
}

void SceneGameLogin::SetSpawnWeapons(const std::vector<int32_t>& weaponIds) {
  spawnWeaponIds = weaponIds;
  // A weapon already lying there stays, so the new list then counts only from the next spawn.
  if (hasStartSpawnWeapons) RandomCreateOneWeapon();
}

void SceneGameLogin::RandomCreateOneWeapon() {
  if (!hasStartSpawnWeapons || spawnWeaponIds.empty() || spawnWeapon) return;
  // An armed character gets no further weapon, and no retry is scheduled from here.
  if (PlayerAggress* hands = fighting.get(); hands && hands->attachedArmed()) return;
  const int32_t pick = spawnWeaponIds[size_t(rt::Random::Range(0, int(spawnWeaponIds.size())))];
  // The listed ids count from 0 and weapon indices from 1: id 0 becomes index 1, which passes the
  // check in OnSpawnWeapon.
  if (rt::GameObject* go = OnSpawnWeapon(pick + 1)) go->transform()->SetPosition(spawnPoint);
}

rt::GameObject* SceneGameLogin::OnSpawnWeapon(int32_t weaponIndex) {
  if (weaponIndex <= 0) return nullptr;
  // Replaces whatever weapon is out, even when the spawn below then fails; an index of 0 or less
  // has returned earlier and leaves it in place.
  DestroyAndForget(spawnWeapon);
  rt::GameObject* go = WeaponArmer::SpawnPickup(weaponIndex, 1);
  if (!go) return nullptr;
  if (!go->GetComponent<WeaponDestroyInLogin>()) go->AddComponent<WeaponDestroyInLogin>();
  spawnWeapon = go;
  return go;
}

void SceneGameLogin::OneWeaponDestroyed() {
  // The scene going down takes its weapons with it: nothing to respawn then.
  if (!isActiveAndEnabled()) return;
  // Restarts the delay so that only one is pending: losses at 0 s and 3 s lead to a single attempt
  // at 8 s.
  if (createWeaponCoroutne) StopRoutine(createWeaponCoroutne);
  createWeaponCoroutne = StartRoutine(CreateWeaponAfter(kWeaponRespawnSeconds));
}

rt::Routine SceneGameLogin::CreateWeaponAfter(float seconds) {
  co_await rt::WaitForSeconds{seconds};
  // This wait is over, so the handle is emptied before spawning; otherwise a later
  // OneWeaponDestroyed would try to stop a finished routine.
  createWeaponCoroutne = rt::Coroutine();
  RandomCreateOneWeapon();
}

// ---- per frame ----

void SceneGameLogin::Update() {
  // DeathSlowMotion is called only while the character is dead, and its true result is what ends
  // the death phase.
  if (PlayerInfo* in = info.get(); in && in->isNotAlive && PracticeCharacter::DeathSlowMotion(dieTime)) {
    if (currentPlayer) {
      // Revive would also remove the body, but not when it returns early for want of a MiscLoader.
      rt::Object::DestroyImmediate(currentPlayer.get());
      currentPlayer.reset();
    }
    Revive();
  }
  if (IsPointerUI()) FireUi("GameLogin_PlayerOperation");
  rt::Transform* torso = targetPlayer && spawnWeapon ? TargetTorso() : nullptr;
  // The 5 s must be unbroken: moving out of the range of 4, or losing the weapon or the dummy,
  // starts again from 0. After firing, the count also restarts, so a weapon left there reports
  // about every 5 s.
  if (torso && (torso->position() - spawnWeapon->transform()->position()).magnitude() < kSurroundRange) {
    weaponSurroundTime += rt::Time::deltaTime();
    if (weaponSurroundTime >= kSurroundSeconds) {
      FireUi("GameLogin_WeaponSurround");
      weaponSurroundTime = 0;
    }
  } else {
    weaponSurroundTime = 0;
  }
}

// Reports a new touch on the interface at once and a held one only at intervals. It advances
// checkPressTime, so it is meant to be called once per frame.
bool SceneGameLogin::IsPointerUI() {
  rt::EventSystem* events = rt::EventSystem::current();
  if (rt::Input::touchCount() > 0) {
    const rt::Touch touch = rt::Input::GetTouch(0);
    if (touch.phase == rt::TouchPhase::Began) return events && events->IsPointerOverGameObject(touch.fingerId);
  }
  // The timer runs with or without a touch, so a held touch can be reported sooner than a second
  // after it began. Frames where the first touch begins return above and do not count.
  checkPressTime += rt::Time::deltaTime();
  if (checkPressTime <= kHeldTouchCheck) return false;
  checkPressTime = 0;
  if (rt::Input::touchCount() <= 0) return false;
  const rt::Touch touch = rt::Input::GetTouch(0);
  const bool held = touch.phase == rt::TouchPhase::Moved || touch.phase == rt::TouchPhase::Stationary;
  return held && events && events->IsPointerOverGameObject(touch.fingerId);
}

// ---- offline maps ----

rt::Routine SceneGameLogin::DownloadMapOffLine(std::string name) {
  // Shared with the two callbacks, so the results stay valid even if a callback outlives this
  // routine.
  auto text = std::make_shared<std::string>();
  auto failed = std::make_shared<bool>(false);
  VoidFuncString ok = [text](std::string json) { *text = std::move(json); };
  VoidFuncVoid error = [failed] { *failed = true; };
  // The name is not moved into the call because the success event below still needs it.
  rt::Routine download = MapHttpTask::Download(name, std::move(ok), std::move(error), true);
  co_await download;
  const auto& bus = Base::Events::ins();
  // A failed download and text that is not a map look the same to the scripts: both send the
  // number 0, while success sends the map's name.
  if (*failed || !Serializable::Map::IsMapJson(*text)) {
    bus->FireLua("offlinemode", "downmap", {rt::Variant(int32_t(0))});
    co_return;
  }
  // Stored before the event fires, so a listener can start the map at once.
  OfflineMode::GameOfflineMode::LoadMapJson = *text;
  bus->FireLua("offlinemode", "downmap", {rt::Variant(name)});
}
