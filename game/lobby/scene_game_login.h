#pragma once
// The menu scene's practice ground: the player's own character in its current skin, a target
// dummy to punch and to preview skin parts on, one free weapon at a time that comes back after it
// is gone, and an instant revive after a short slow motion. The scripts drive it through the
// facade (only while `isInGameLogin` holds and `ins` exists) and hear the player's actions as
// "ui" events. It also downloads a map for offline play.
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/vector.h"

namespace Skin {
class CharacterSkin;
}
namespace rt {
class Light;
}
class PlayerAggress;
class PlayerInfo;

class SceneGameLogin : public rt::ScriptBehaviour {
 public:
  // The live practice ground, or null.
  static SceneGameLogin* ins() { return ins_.get(); }
  // True from the component's creation until its destruction.
  static inline bool isInGameLogin = false;

  // Layers and identity of the two practice characters.
  static constexpr int kLocalLayer = 20;
  static constexpr int kDummyLayer = 21;
  static constexpr int64_t kDummyUuid = -10000;

  // ---- the local character ----
  rt::Ref<rt::GameObject> currentPlayer;
  rt::Ref<PlayerInfo> info;
  rt::Ref<PlayerAggress> fighting;
  // Where the local character is placed ((0, 10, 6) at creation; zero: where the template puts it).
  rt::Vector3 revivePos;
  // Seconds of slow motion (scaled time) since the local character died.
  float dieTime = 0;

  // ---- the dummy ----
  rt::Ref<rt::GameObject> targetPlayer;
  // Where the dummy stands ((0, 0, -3) at creation).
  rt::Vector3 targetPlayerPos;
  rt::Ref<rt::Transform> targetTorso;
  rt::Ref<Skin::CharacterSkin> targetCharacterSkin;

  // ---- free weapons ----
  // Where a random free weapon is placed (a scene setting).
  rt::Vector3 spawnPoint;
  bool hasStartSpawnWeapons = false;
  // A destroyed free weapon restarts the respawn timer.
  bool WeaponRevive = false;
  // 0-based weapon table indices to draw from.
  std::vector<int32_t> spawnWeaponIds;
  rt::Ref<rt::GameObject> spawnWeapon;
  rt::Coroutine createWeaponCoroutne;
  // Seconds the free weapon has lain within 4 units of the dummy's torso.
  float weaponSurroundTime = 0;
  // The held-touch check's timer.
  float checkPressTime = 0;
  // The scene's cameras (a scene setting).
  std::vector<rt::Ref<rt::Camera>> LoginScene_Cameras;
  // The menu camera the panels move, the light of the login view and the points the menus place
  // showcase characters under (scene settings).
  rt::Ref<rt::Camera> m_MainCityCamera;
  rt::Ref<rt::Light> m_LoginLight;
  std::vector<rt::Ref<rt::Transform>> m_PosList;

  // ---- called by the facade ----
  // (Re)creates the local character; an existing one is destroyed at once first.
  void Revive();
  void RemoveLocalPlayer();
  // Creates the dummy, or puts the existing one back and resets its looks.
  void CreateTargetPlayer();
  void RemoveTargetAI();
  void StartSpawnWeapons();
  void RemoveSpawnWeapons();
  void SetSpawnWeapons(const std::vector<int32_t>& weaponIds);
  void SetCurrentPlayerJointRendererVisible(int16_t visibleValue);
  void SetCurrentPlayerLineRendererVisible(bool visible);
  void SetTargetPlayerJointRendererVisible(int16_t visibleValue);
  void SetTargetPlayerLineRendererVisible(bool visible);
  void TrySetTargetPlayerJointRendererVisible();
  void LoadTargetPlayerSkinPart(int32_t partId, const std::string& skinId);
  void RemoveTargetSkinComponent();
  // The dummy's "Rigidbodies/Head", or null.
  rt::GameObject* GetAttackTargetHead();
  void SetActiveAllCameras(bool activeState);
  // Downloads map `name` for offline play; ("offlinemode", "downmap") tells the scripts how it went.
  rt::Routine DownloadMapOffLine(std::string name);

  // ---- called by other code ----
  // The free weapon of 1-based index `weaponIndex` (replacing the one lying), or null.
  rt::GameObject* OnSpawnWeapon(int32_t weaponIndex);
  // A free weapon went: a new random one 5 s of scaled time later.
  void OneWeaponDestroyed();
  // The body-part damage code reports a hit on `target` (a character's root object).
  void BroadCastPlayerTakeDamage(rt::GameObject* target);
  // Dresses the local character in the player's skins; its joint visibility mask (0 when none).
  int16_t LoadCurrentPlayerSkin();
  void RandomCreateOneWeapon();
  // A touch that started or stays on the on-screen controls.
  bool IsPointerUI();

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  rt::Routine CreateWeaponAfter(float seconds);
  // The character template, named with `suffix`, at `position` (unless zero), shown, on `layer`.
  rt::GameObject* MakeCharacter(const std::string& suffix, const rt::Vector3& position, int layer);
  rt::Transform* TargetTorso();
  // The dummy's hip above its root when it was made.
  rt::Vector3 targetHipRest;

  static inline rt::Ref<SceneGameLogin> ins_;
  friend struct SceneGameLoginReset;
};
