#include "game/modes/boss_displays.h"

#include "runtime/engine/type_registry.h"

RT_TYPE(BossParticle, rt::MonoBehaviour) {}
RT_TYPE(BossAim, rt::MonoBehaviour) {}
RT_TYPE(BossNormal, rt::MonoBehaviour) {}
