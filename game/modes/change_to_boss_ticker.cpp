/*
 * Takes the boss hat from its hidden start through the first touch to its parking place, and
 * applies the form changes that follow. Update reveals the hat by a timer, OnCollisionEnter sets
 * HasUse, and Update then counts until the host moves the hat away. Offline the change is a
 * one-shot ChangeToBoss component on the toucher; on a network the host sends each change to the
 * room and applies it to its own SyncablePlayer. BossSceneRunner points the shared hat reference
 * at a hat of the level after the game starts.
 */
#include "game/modes/change_to_boss_ticker.h"

#include <string>

#include "characters/body/player_root_script.h"
#include "characters/combat/player_info.h"
#include "game/core/game_mgr.h"
#include "maps/level/scene_level_info.h"
#include "net/battle/battle_server.h"
#include "net/battle/multi_player_mgr.h"
#include "net/battle/syncable_player.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/rigidbody.h"

struct ChangeToBossTickerReset {
  static void Run() { ChangeToBossTicker::ins_.reset(); }
};
RT_STATIC_RESET(ChangeToBossTicker, { ChangeToBossTickerReset::Run(); });

RT_TYPE(ChangeToBossTicker, rt::ScriptBehaviour) {
  t.Field("delayShowTime", &ChangeToBossTicker::delayShowTime);
  t.Field("SecondToDestroyWhenUse", &ChangeToBossTicker::SecondToDestroyWhenUse);
  t.Field("posDestroy", &ChangeToBossTicker::posDestroy);
}
RT_TYPE(ChangeToBoss, rt::ScriptBehaviour) {}
RT_TYPE(ChangeToBossNormal, rt::ScriptBehaviour) {}
RT_TYPE(BossNormalHat, rt::ScriptBehaviour) {}
RT_TYPE(BossSceneRunner, rt::ScriptBehaviour) {
  t.Method("CustomEventForGameStart", &BossSceneRunner::CustomEventForGameStart);
}

namespace {
// Used as a mark time so far ahead that the reveal does not run a second time: 999999 s is more
// than eleven days of game time.
constexpr float kShown = 999999;
}

// Hides the hat through its collider, gravity and visible child, not through its own object, which
// must stay active for Update to count the delay. Gravity is off because the hat would otherwise
// fall while its collider is disabled.
void ChangeToBossTicker::Awake() {
  ins_ = this;
  rig = GetComponent<rt::Rigidbody>();
  mCollider = GetComponent<rt::Collider>();
  if (transform()->childCount() > 0) hatGameObject = transform()->GetChild(0)->gameObject();
  if (rt::Collider* c = mCollider.get()) c->SetEnabled(false);
  if (rt::GameObject* hat = hatGameObject.get()) hat->SetActive(false);
  if (rt::Rigidbody* body = rig.get()) body->SetUseGravity(false);
  delayShowMarkTime = rt::Time::time();
}

void ChangeToBossTicker::OnDestroy() {
  // Only the registered hat clears the reference, so an older hat that is destroyed late does not
  // unregister its successor.
  if (ins_.get() == this) ins_.reset();
}

void ChangeToBossTicker::Update() {
  // A hat made at time 12 with a delay of 5 appears in the first frame after time 17.
  if (rt::Time::time() > delayShowMarkTime + delayShowTime) {
    delayShowMarkTime = kShown;
    if (rt::Collider* c = mCollider.get()) c->SetEnabled(true);
    if (rt::GameObject* hat = hatGameObject.get()) hat->SetActive(true);
    if (rt::Rigidbody* body = rig.get()) body->SetUseGravity(true);
  }
  if (!HasUse) return;
  sinceUse += rt::Time::deltaTime();
  // HasDestroy limits this to one move. With frames of 0.06 s the sum runs 0.06, 0.12, 0.18, 0.24,
  // so the hat is parked on the fourth counted frame.
  if (sinceUse > SecondToDestroyWhenUse && !HasDestroy && BattleServer::IsHost()) {
    if (rt::Rigidbody* body = rig.get()) body->SetPosition(posDestroy);
    HasDestroy = true;
  }
}

void ChangeToBossTicker::OnCollisionEnter(const rt::Collision& c) {
  if (HasUse) return;
  rt::GameObject* other = c.gameObject();
  // Any body part can make the contact, so the character is looked up on the root. Props and dead
  // characters leave the hat free for the next toucher.
  PlayerRootScript* toucher = other ? other->transform()->root()->GetComponent<PlayerRootScript>() : nullptr;
  if (!toucher || !toucher->info || toucher->info->isNotAlive) return;
  if (!BattleServer::IsNetwork()) {
    HasUse = true;
    toucher->gameObject()->AddComponent<ChangeToBoss>();
    rt::Debug::Log("lcoal player change to boss now");
    return;
  }
  if (!BattleServer::IsHost()) return;
  // Set before the messages go out, so a further contact returns at the top and cannot make a
  // second boss.
  HasUse = true;
  MultiPlayerMgr* room = MultiPlayerMgr::ins();
  SyncablePlayer* boss = toucher->syncPlayer.get();
  if (!boss) return;
  const int bossId = boss->id;
  if (room) room->SendPlayerChangeToBoss(bossId);
  boss->SyncChangeToBoss();
  rt::Debug::Log("player id=" + std::to_string(bossId) + " change to boss");
  GameMgr* mgr = GameMgr::ins();
  if (!mgr) return;
  // A copy: the form changes may touch the living list.
  const auto living = mgr->characterWhoIsNotDeath;
  for (const auto& ref : living) {
    PlayerRootScript* p = ref.get();
    // The toucher is left out because it has just become the boss; characters without a sync
    // object are passed over.
    SyncablePlayer* sync = p && p != toucher ? p->syncPlayer.get() : nullptr;
    if (!sync) continue;
    if (room) room->SendPlayerChangeToBossNormal(sync->id);
    sync->SyncChangeToBossNormal();
    rt::Debug::Log("player id=" + std::to_string(sync->id) + " change to boss normal");
  }
}

void ChangeToBossTicker::SetUse() {
  HasUse = true;
  Park();
}

void ChangeToBossTicker::SetUseAll() {
  for (ChangeToBossTicker* hat : rt::FindObjectsOfType<ChangeToBossTicker>(true))
    if (hat) hat->SetUse();
}

void ChangeToBossTicker::Park() {
  rt::Rigidbody* body = rig.get();
  if (!body) return;
  // Body and transform are both moved, so neither the physics shape nor the visible hat stays
  // behind. Without a body nothing moves.
  body->SetPosition(posDestroy);
  transform()->SetPosition(posDestroy);
}

void ChangeToBoss::Update() {
  // The form changes first, so SyncKingType runs on a character that is already the boss.
  // Destroy(this) then removes only this component and leaves the character in place.
  if (auto* p = GetComponent<PlayerRootScript>()) {
    p->ChangeToBoss();
    if (PlayerInfo* in = p->info.get()) in->SyncKingType();
  }
  rt::Object::Destroy(this);
}

void ChangeToBossNormal::Update() {
  if (auto* p = GetComponent<PlayerRootScript>()) p->ChangeToBossNormal();
  rt::Object::Destroy(this);
}

void BossSceneRunner::Awake() {
  SceneLevelInfo* level = GetComponent<SceneLevelInfo>();
  if (!level) return;
  // The level holds the callback and may outlive this runner, so the callback goes through a Ref
  // and does nothing once the runner is gone.
  rt::Ref<BossSceneRunner> self(this);
  level->customEventForGameStart = [self] {
    if (BossSceneRunner* runner = self.get()) runner->CustomEventForGameStart();
  };
}

void BossSceneRunner::CustomEventForGameStart() {
  // A repeated start event replaces a registration that is still waiting.
  StopAllRoutines();
  StartRoutine(CoRegister(this));
}

rt::Routine BossSceneRunner::CoRegister(rt::Ref<BossSceneRunner> self) {
  co_await rt::WaitForEndOfFrame{};
  if (!self) co_return;
  // The first hat found wins; this also overrides whichever hat registered itself last in Awake.
  for (ChangeToBossTicker* hat : rt::FindObjectsOfType<ChangeToBossTicker>(false))
    if (hat) {
      ChangeToBossTicker::SetIns(hat);
      break;
    }
}
