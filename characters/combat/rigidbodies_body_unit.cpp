#include "characters/combat/rigidbodies_body_unit.h"

#include "characters/body/player_root_script.h"
#include "characters/combat/player_aggress.h"
#include "characters/combat/player_health.h"
#include "characters/combat/player_info.h"
#include "combat/weapons/armed_forces_gun.h"
#include "combat/weapons/weapon_armer.h"
#include "foundation/config/const.h"
#include "net/battle/syncable_player.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/physics.h"

void RigidbodiesBodyUnit::Awake() { thisIsWeapon = GetComponent<ArmedForcesGun>() != nullptr; }

void RigidbodiesBodyUnit::Start() {
  rt::Transform* root = transform()->root();
  health = GetComponentInParent<PlayerHealth>(true);
  if (PlayerHealth* h = health.get()) aggress = h->GetComponent<PlayerAggress>();
  controller = root->GetComponent<PlayerRootScript>();
  info = root->GetComponent<PlayerInfo>();
  sync = root->GetComponent<SyncablePlayer>();
}

void RigidbodiesBodyUnit::OnCollisionEnter(const rt::Collision& c) {
  PlayerRootScript* owner = controller.get();
  if (c.contactCount() <= 0 || !owner || !info || info->isNotAlive) return;
  rt::GameObject* other = c.gameObject();
  if (!other) return;
  rt::Transform* otherRoot = other->transform()->root();
  if (CONST::Layer::IsPlayerLayer(otherRoot->gameObject()->layer())) return;
  TryPickUp(c);
}

void RigidbodiesBodyUnit::TryPickUp(const rt::Collision& c) {
  PlayerRootScript* owner = controller.get();
  // Only the local character and bots ask; the tutorial's robots come with the tutorial.
  if (owner != PlayerRootScript::self() && !owner->IsAI) return;
  PlayerAggress* a = owner->aggress.get();
  if (!a || a->attachedArmed() || info->isNotAlive) return;
  WeaponArmer* weapon = c.gameObject()->transform()->root()->GetComponent<WeaponArmer>();
  SyncablePlayer* s = sync.get();
  if (!weapon || !s || owner->flyAble) return;
  const float now = rt::Time::time();
  if (!(now - sinceSendPickUpWeapon > 0.3f) || !weapon->hasBeenDiscard) return;
  if (weapon->hasBeenDependedcs) {
    if (!(weapon->canbeArmer < 0)) return;
    if (weapon->droper.get() == owner && weapon->dropTime > 0) return;
  }
  sinceSendPickUpWeapon = now;
  s->SendRequestWeaponPickUp(weapon->WeaponIndex, weapon->SpawnId);
}

void PlayerStampingHit::Start() {
  if (auto* root = transform()->root()) aggress = root->GetComponent<PlayerAggress>();
}

void PlayerStampingHit::Stamping() {
  if (!aggress) return;
  aggress->hasUsedTargetRigidbodySet.clear();
  aggress->hasUsedTargetPlayersSet.clear();
}
