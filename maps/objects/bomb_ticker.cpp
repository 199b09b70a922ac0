/*
 * Runs bombs that explode on a synced command or on their first collision. A synced bomb waits out
 * its start delay, then gathers fuse time in Tick and sends one command to light the fuse and one
 * to explode; the visible results happen in the command handler. The touch bomb does without
 * commands and blasts directly. Both prepare the explosion effect ahead of time and show it just
 * before destroying themselves.
 */
#include "maps/objects/bomb_ticker.h"

#include "app/scene/destroy_when_scene_changed.h"
#include "characters/body/player_root_script.h"
#include "combat/effects/destroy_after_time.h"
#include "combat/weapons/blast_object.h"
#include "foundation/core/main_thread.h"
#include "game/core/game_mgr.h"
#include "net/battle/multi_player_mgr.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/template.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/render/animator.h"
#include "runtime/render/particle_system.h"

namespace {

// The explosion effect, made hidden: its 3 s timer counts only while it is shown.
rt::GameObject* MakeEffect(rt::Prefab* tpl) {
  // Made without a parent, so that the effect outlives the bomb, which is destroyed right after
  // showing it.
  rt::GameObject* go = tpl ? rt::Object::Instantiate(tpl, nullptr, false) : nullptr;
  if (!go) return nullptr;
  DestroyAfterTime::Set(go, 3);
  // An effect that is never shown never runs its timer, so the scene change has to remove it.
  if (!go->GetComponent<DestroyWhenSceneChanged>()) go->AddComponent<DestroyWhenSceneChanged>();
  go->SetActive(false);
  return go;
}

void ShowEffect(rt::GameObject* fx, rt::Transform* at) {
  if (!fx) return;
  fx->SetActive(true);
  fx->transform()->SetPosition(at->position());
  if (auto* ps = fx->GetComponent<rt::ParticleSystem>()) {
    ps->Stop();
    ps->Play();
  }
  fx->transform()->SetRotation(at->rotation());
}

}  // namespace

void BombTicker::OnAwake() {
  mSyncMapObjectType = int32_t(SyncMapObjectType::Cmd) | int32_t(SyncMapObjectType::Lerp_Linear);
}

void BombTicker::OnStart() {
  // The bomb may be gone by the time the posted work runs, so it is held through a reference and
  // checked there.
  rt::Ref<BombTicker> self = this;
  MainThread::Post([self] {
    BombTicker* bomb = self.get();
    GameMgr* game = GameMgr::ins();
    if (!bomb || !game || game->has_run_game_round_over) return;
    bomb->eff = MakeEffect(bomb->effectGameObject.get());
  });
  SetCanStart(startTime);
  BucketAnimator = GetComponent<rt::Animator>();
  // The animation stays off until the kFuse command turns it on.
  if (rt::Animator* a = BucketAnimator.get()) a->SetEnabled(false);
}

void BombTicker::SetCanStart(float seconds) { canStartAt_ = rt::Time::time() + seconds; }

void BombTicker::Calculate(int damage, PlayerRootScript* who, const rt::RaycastHit&, const rt::Vector3&) {
  damager = who;
  CuttentHP -= damage;
}

void BombTicker::Tick() {
  // A negative `canStartAt_` means no start is scheduled. Once `canStart` is set, this code does
  // not clear it, so a later SetCanStart does not halt the bomb.
  if (!canStart && canStartAt_ >= 0 && rt::Time::time() >= canStartAt_) canStart = true;
  if (!canStart) return;
  if (Fusing()) {
    // Time gathered is kept if Fusing turns false again; the count then pauses and does not
    // restart.
    currentWaitTime += rt::Time::fixedDeltaTime();
    if (!hasSendBucket) {
      hasSendBucket = true;
      SendMapCustomCmd(kFuse);
    }
  }
  if (currentWaitTime >= waitForExpolsionTime && !hasSend) {
    // Set before sending, so later ticks do not repeat the command while the bomb still exists.
    hasSend = true;
    SendMapCustomCmd(kExplode);
  }
}

void BombTicker::PlayEffect() { ShowEffect(eff.get(), transform()); }

void BombTicker::OnSyncMapCustomCmd(int32_t cmd) {
  if (cmd == kFuse) {
    if (rt::Animator* a = BucketAnimator.get()) a->SetEnabled(true);
    return;
  }
  if (cmd != kExplode) return;
  if (auto* blast = GetComponent<BlastObject>()) blast->Blast(false);
  PlayEffect();
  // The room must drop its entry while the object still exists, hence before Destroy.
  if (MultiPlayerMgr* room = MultiPlayerMgr::ins(); room && room->HasSyncMapObject(this))
    room->RemoveSyncMapObject(this);
  rt::Object::Destroy(gameObject());
}

void BombTickerExtra::OnStart() {
  BombTicker::OnStart();
  delayMarkTime = rt::Time::fixedTime();
}

bool BombTickerExtra::Fusing() const {
  // Adds a time limit to the base condition: started at 10 s with a delay of 5, the fuse burns
  // once fixed time is past 15, though Tick still waits for `canStart`.
  return BombTicker::Fusing() || rt::Time::fixedTime() > delayMarkTime + delayTime;
}

void TouchBombTicker::Start() { eff = MakeEffect(effectGameObject.get()); }

void TouchBombTicker::OnCollisionEnter(const rt::Collision&) {
  // Several contacts can arrive before the object is gone; only the first may blast.
  if (blasted_) return;
  blasted_ = true;
  if (auto* blast = GetComponent<BlastObject>()) blast->Blast(false);
  ShowEffect(eff.get(), transform());
  rt::Object::Destroy(gameObject());
}

RT_TYPE(BombTicker, SyncableMapObject) {
  using B = BombTicker;
  t.Field("CuttentHP", &B::CuttentHP);
  t.Field("startTime", &B::startTime);
  t.Field("waitForExpolsionTime", &B::waitForExpolsionTime);
  t.Field("effectGameObject", &B::effectGameObject);
}
RT_TYPE(BombTickerExtra, BombTicker) { t.Field("delayTime", &BombTickerExtra::delayTime); }
RT_TYPE(TouchBombTicker, rt::ScriptBehaviour) { t.Field("effectGameObject", &TouchBombTicker::effectGameObject); }
