#pragma once
// Booster surfaces: whatever rests on them is pushed along the surface each physics step of the
// contact. A character is pushed as a whole (every body under its root); other things harder.
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/vector.h"

// Pushes along the surface, the direction taken from the contact normal.
class TranslateMesh : public rt::ScriptBehaviour {
 public:
  float dir = 1;
  float force = 0;
  float forceMultiplierOthers = 3;
  // Turned each step to look along the mesh with the contact normal as up; its right is the push.
  rt::Ref<rt::GameObject> ghost;

  void Start() override;
  void OnDestroy() override;
  void OnCollisionStay(const rt::Collision& collision) override;
};

// Pushes along its right axis (touching its top or bottom) or its up axis (touching its side).
class TranslatePlane : public rt::ScriptBehaviour {
 public:
  float dir = 1;
  float force = 0;
  float forceMultiplierOthers = 3;

  // The push for a contact normal, zero for a contact between the bands (10-80, 100-170 degrees).
  rt::Vector3 PushFor(rt::Vector3 normal) const;
  void OnCollisionStay(const rt::Collision& collision) override;
};
