#pragma once
// Short-lived battle effects: a copy of a battle effect of the effects loader, placed in the
// world, destroyed after its life or when a level starts.
#include <string>

#include "runtime/engine/fwd.h"
#include "runtime/math/vector.h"

namespace BattleEffects {

// The copy of battle effect `name` at `position` living `seconds`; null without the effects
// loader or the effect.
rt::GameObject* Show(const std::string& name, const rt::Vector3& position, float seconds);

// Takes a copy of `prototype` (a scene object) from the scene-object pool, activated and detached;
// it goes back to the pool after `seconds`.
rt::GameObject* FromPool(rt::GameObject* prototype, float seconds);

// Once per prototype, when its pool is still empty: makes `count` copies ready as FromPool hands
// them out and gives them back, so that the fight's hits reuse them instead of copying the
// template mid-fight. Nothing on the lowest device tier, where nothing is pooled.
void WarmPool(const rt::Object* prototype, int count);

}  // namespace BattleEffects
