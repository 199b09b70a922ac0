#include "maps/objects/physical_broken_clip.h"

#include "runtime/engine/game_object.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/rigidbody.h"

RT_TYPE(PhysicalBrokenClip, rt::MonoBehaviour) {
  t.Field("hasDestroy", &PhysicalBrokenClip::hasDestroy);
  t.Property("SpawnId", [](const PhysicalBrokenClip& c) { return c.SpawnId(); },
             [](PhysicalBrokenClip& c, int v) { c.SpawnId(v); });
  t.Method("Init", &PhysicalBrokenClip::Init);
}

void PhysicalBrokenClip::Awake() { attachedRig = gameObject()->GetComponent<rt::Rigidbody>(); }
