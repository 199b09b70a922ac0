#pragma once
// Short-lived battle effects: a copy of a battle effect of the effects loader, placed in the
// world, back to the scene-object pool after its life.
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

// Loads battle effect `name` and fills its pool with `count` copies, so that the fight's first
// showings neither open its bundle nor copy its template.
void Preload(const std::string& name, int count);

// Once per prototype, when its pool is still empty: makes `count` copies ready as FromPool hands
// them out and gives them back, so that the fight's hits reuse them instead of copying the
// template mid-fight. Nothing on the lowest device tier, where nothing is pooled.
void WarmPool(const rt::Object* prototype, int count);

}  // namespace BattleEffects
