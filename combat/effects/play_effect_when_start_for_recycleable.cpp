/*
 * Ties a pooled effect to the life of its own object. Start allocates, shows and plays it, and
 * OnDestroy returns it through the eff reference.
 */
#include "combat/effects/play_effect_when_start_for_recycleable.h"

#include "combat/effects/follow_position.h"
#include "foundation/pools/game_object_pool.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/template.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/render/particle_system.h"

void PlayEffectWhenStartForRecycleable::Start() {
  rt::GameObject* effect = Base::GameObjectPool::Alloc(effectRecycle.get());
  if (!effect) return;
  effect->SetActive(true);
  if (forceParentNull) effect->transform()->SetParent(nullptr);
  if (followThis) {
    // A reused copy may still carry the follower from an earlier showing, so one is added only
    // when none is found.
    auto* follow = effect->GetComponent<FollowPositionUpdate>();
    if (!follow) follow = effect->AddComponent<FollowPositionUpdate>();
    follow->local = false;
    follow->target = transform();
  }
  // Inactive children are included, and each system is stopped before it is played because a
  // reused copy may still be playing.
  for (auto* ps : effect->GetComponentsInChildren<rt::ParticleSystem>(true)) {
    ps->Stop(false);
    ps->Play(false);
  }
  eff = effect;
}

void PlayEffectWhenStartForRecycleable::OnDestroy() {
  rt::GameObject* effect = eff.get();
  if (!effect) return;
  // Cleared before the hand-back so that this component keeps no reference to a copy the pool may
  // give to another user.
  eff = nullptr;
  Base::GameObjectPool::Recycle(effect);
}

RT_TYPE(PlayEffectWhenStartForRecycleable, rt::ScriptBehaviour) {
  using P = PlayEffectWhenStartForRecycleable;
  t.Field("effectRecycle", &P::effectRecycle);
  t.Field("forceParentNull", &P::forceParentNull);
  t.Field("followThis", &P::followThis);
}
