#include "maps/level/level_markers.h"

#include "runtime/engine/type_registry.h"

RT_TYPE(DontChangeColliderWhenMapStart, rt::MonoBehaviour) {}
RT_TYPE(DontChangeRigidbodyWhenMapStart, rt::MonoBehaviour) {}
RT_TYPE(EdgeBox, rt::MonoBehaviour) {}
RT_TYPE(Kill, rt::MonoBehaviour) {}
RT_TYPE(EdgeDieParticle, rt::MonoBehaviour) {}
RT_TYPE(RawGravityTransformDown, rt::MonoBehaviour) {}
RT_TYPE(MapWeaponSpawnPoints, rt::MonoBehaviour) {}
