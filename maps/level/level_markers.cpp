/*
 * Registers the marker components without fields or methods: what counts is whether an object
 * carries one, not any value in it.
 */
#include "maps/level/level_markers.h"

#include "runtime/engine/type_registry.h"

RT_TYPE(DontChangeColliderWhenMapStart, rt::ScriptBehaviour) {}
RT_TYPE(DontChangeRigidbodyWhenMapStart, rt::ScriptBehaviour) {}
RT_TYPE(EdgeBox, rt::ScriptBehaviour) {}
RT_TYPE(Kill, rt::ScriptBehaviour) {}
RT_TYPE(EdgeDieParticle, rt::ScriptBehaviour) {}
RT_TYPE(RawGravityTransformDown, rt::ScriptBehaviour) {}
RT_TYPE(MapWeaponSpawnPoints, rt::ScriptBehaviour) {}
