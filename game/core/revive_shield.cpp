/*
 * Protects a revived character in two independent halves: AttachEffect puts a timed effect on the
 * hip, and Hold is a routine that blocks damage; neither starts the other.
 */
#include "game/core/revive_shield.h"

#include "app/resources/effects_loader.h"
#include "app/scene/destroy_when_scene_changed.h"
#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "characters/combat/player_info.h"
#include "combat/effects/destroy_after_time.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"

namespace ReviveShield {

namespace {
constexpr float kSeconds = 5;
}  // namespace

void Expire(rt::GameObject* effect, float seconds) {
  DestroyAfterTime::Set(effect, seconds);
  if (!effect->GetComponent<DestroyWhenSceneChanged>()) effect->AddComponent<DestroyWhenSceneChanged>();
}

void AttachEffect(PlayerRootScript* controller) {
  TagPlayerHip* hip = controller->hip.get();
  EffectsLoader* effects = EffectsLoader::ins();
  if (!effects || !hip) return;
  rt::GameObject* effect = effects->LoadBattle("Effects_defense", hip->transform(), false);
  if (!effect) return;
  effect->transform()->SetPosition(hip->transform()->position());
  Expire(effect, kSeconds);
  // The old effect goes only once the new one has loaded, so a failed load leaves the previous one
  // in place.
  if (rt::GameObject* old = controller->parkour_effect_defense.get()) rt::Object::Destroy(old);
  controller->parkour_effect_defense = effect;
}

rt::Routine Hold(rt::Ref<PlayerRootScript> who) {
  if (!who || !who->info) co_return;
  who->info->CanTakeDamage = false;
  co_await rt::WaitForSecondsRealtime{kSeconds};
  // The character may have been destroyed during the wait, so the reference is read again instead
  // of keeping a pointer from before it.
  PlayerRootScript* p = who.get();
  if (p && p->info && !p->info->isNotAlive) p->info->CanTakeDamage = true;
}

}  // namespace ReviveShield
