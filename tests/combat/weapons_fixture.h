#pragma once
// Harness for weapon tests: the fight harness with the weapons loader (the shipped weapons), a
// game manager that spawns them and a screen shaker whose body the tests read.
#include "characters/body/player_root_script.h"
#include "app/resources/weapons_loader.h"
#include "combat/effects/screen_shocker.h"
#include "combat/weapons/armed_forces_gun.h"
#include "combat/weapons/weapon_armer.h"
#include "runtime/audio/audio.h"
#include "tests/characters/fight_fixture.h"

class GameMgr;

namespace weapontest {

using chartest::Part;

constexpr int kBat = 1, kPistol = 2, kRifle = 3, kLaser = 4;

class WeaponsTest : public chartest::FightTest {
 protected:
  void SetUp() override;

  // A shaker that nothing else moves: no gravity, no drag.
  static ScreenShocker* MakeShaker() {
    auto* go = rt::GameObject::Create("Shaker");
    auto* body = go->AddComponent<rt::Rigidbody>();
    body->SetUseGravity(false);
    body->SetDrag(0);
    body->SetAngularDrag(0);
    return go->AddComponent<ScreenShocker>();
  }
  rt::Vector3 ShakeVelocity() const { return shaker->attached->velocity(); }

  // Weapon `index` spawned by the game manager with the next spawn id, started.
  WeaponArmer* Spawn(int index, rt::Vector3 at = {0, 3, 0});
  // Weapon `index` thrown by `thrower` (as its attack component throws: the thrower's layer on
  // every collider), flying along +z at `speed` without gravity.
  WeaponArmer* Throw(PlayerRootScript* thrower, float speed, int index = kPistol) {
    WeaponArmer* w = Spawn(index);
    if (!w) return nullptr;
    w->SetThrowThisArmer(thrower, thrower->info->layer);
    w->canbeArmer = WeaponArmer::DEFAULT_CANBEPICKUP_TIME;
    for (auto* c : w->GetComponentsInChildren<rt::Collider>(true)) c->gameObject()->SetLayer(thrower->info->layer);
    w->attached->SetUseGravity(false);
    w->attached->SetVelocity({0, 0, speed});
    return w;
  }
  // The thrown weapon strikes `part` of `victim` (relative speed its own).
  static void Strike(WeaponArmer* w, PlayerRootScript* victim, int part = Part::T) {
    Touch(w, PartCollider(victim, part), w->attached->velocity().magnitude());
  }
  // The test character has no one-shot source of its own.
  static rt::AudioSource* GiveVoice(PlayerRootScript* p) {
    if (!p->audioSource) p->audioSource = p->gameObject()->AddComponent<rt::AudioSource>();
    return p->audioSource.get();
  }
  static int LayerOf(WeaponArmer* w) { return w->GetComponent<rt::Collider>()->gameObject()->layer(); }

  // `p` holds weapon `index` (picked up from a fresh spawn) and has grabbed it.
  ArmedForcesGun* Arm(PlayerRootScript* p, int index) {
    WeaponArmer* w = Spawn(index, {0, 3, 8});
    if (!w) return nullptr;
    p->aggress->SyncWeaponPickUp(index, w->SpawnId);
    Frames(25);
    return p->aggress->attachedArmed();
  }

  WeaponsLoader* weapons = nullptr;
  GameMgr* game = nullptr;
  ScreenShocker* shaker = nullptr;
};

}  // namespace weapontest
