#include "combat/effects/aim_displays.h"

#include "runtime/engine/type_registry.h"

RT_TYPE(PlayerRendererTrailer, rt::MonoBehaviour) {}
RT_TYPE(ThrowAimer, rt::MonoBehaviour) { t.Field("color", &ThrowAimer::color); }
RT_TYPE(WeaponAimer, rt::MonoBehaviour) {}
