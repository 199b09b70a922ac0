#pragma once
// Markers that level templates put on objects to change how the system treats them.
#include "app/scene/destroy_when_scene_changed.h"
#include "runtime/engine/component.h"

#define LEVEL_MARKER(Name) \
  class Name : public rt::ScriptBehaviour {};

// Freezing and unfreezing a level leave the collider on this object alone.
LEVEL_MARKER(DontChangeColliderWhenMapStart)
// Freezing and unfreezing a level leave the rigid body on this object alone.
LEVEL_MARKER(DontChangeRigidbodyWhenMapStart)
// A level edge wall: a synced object that touches it loses its collider.
LEVEL_MARKER(EdgeBox)
// A kill trigger: on the host a character's body part entering it kills the character.
LEVEL_MARKER(Kill)
// The edge-death effect object that a character's health finds in its hierarchy.
LEVEL_MARKER(EdgeDieParticle)
// The level gravity of a bullet.
LEVEL_MARKER(RawGravityTransformDown)
LEVEL_MARKER(MapWeaponSpawnPoints)

#undef LEVEL_MARKER
