/*
 * Each component waits for the end of the frame, calls its own leaving method on the character
 * (CancleBoss or CancleBossNormal) and then goes.
 */
#include "game/modes/de_change_to_boss.h"

#include "characters/body/player_root_script.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/type_registry.h"

RT_TYPE(DeChangeToBoss, rt::ScriptBehaviour) {}
RT_TYPE(DeChangeToBossNormal, rt::ScriptBehaviour) {}

void DeChangeToBoss::Start() { StartRoutine(Leave()); }

rt::Routine DeChangeToBoss::Leave() {
  co_await rt::WaitForEndOfFrame{};
  if (auto* root = GetComponent<PlayerRootScript>()) root->CancleBoss();
  // Removes the component only, not the character's object, and does so even when no
  // PlayerRootScript was found.
  rt::Object::Destroy(this);
}

void DeChangeToBossNormal::Start() { StartRoutine(Leave()); }

rt::Routine DeChangeToBossNormal::Leave() {
  co_await rt::WaitForEndOfFrame{};
  if (auto* root = GetComponent<PlayerRootScript>()) root->CancleBossNormal();
  rt::Object::Destroy(this);
}
