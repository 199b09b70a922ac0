#include "combat/effects/effect_markers.h"

#include "runtime/engine/type_registry.h"

RT_TYPE(PunchHitParticle, rt::MonoBehaviour) {}
RT_TYPE(PunchHitOtherParticle, rt::MonoBehaviour) {}
RT_TYPE(PunchRedAlert, rt::MonoBehaviour) {}
RT_TYPE(HitEffectFollow, rt::MonoBehaviour) {}
