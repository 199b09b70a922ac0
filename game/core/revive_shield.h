#pragma once
// The shield a revived character wears: the defence effect on its hip for 5 s of scaled time, and
// 5 s of real time in which it takes no damage.
#include "runtime/engine/coroutine.h"
#include "runtime/engine/fwd.h"
#include "runtime/engine/object.h"

class PlayerRootScript;
namespace ReviveShield {

// An effect that goes after `seconds` of scaled time, and with the scene.
void Expire(rt::GameObject* effect, float seconds);
// The defence effect on the hip, replacing the character's previous one.
void AttachEffect(PlayerRootScript* controller);
// No damage at once; damage again after 5 s of real time unless the character is dead by then.
rt::Routine Hold(rt::Ref<PlayerRootScript> who);

}  // namespace ReviveShield
