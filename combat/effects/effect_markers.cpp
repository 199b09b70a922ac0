/*
 * Registers four empty marker components, which carry no data or behaviour of their own.
 */
#include "combat/effects/effect_markers.h"

#include "runtime/engine/type_registry.h"

RT_TYPE(PunchHitParticle, rt::ScriptBehaviour) {}
RT_TYPE(PunchHitOtherParticle, rt::ScriptBehaviour) {}
RT_TYPE(PunchRedAlert, rt::ScriptBehaviour) {}
RT_TYPE(HitEffectFollow, rt::ScriptBehaviour) {}
