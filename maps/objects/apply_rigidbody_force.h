#pragma once
// Pushing scenery: a push along world +z every few frames, and one-shot launches at start of the
// bodies below, above or all around the object.
#include <vector>

#include "maps/objects/add_torque.h"
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"

// Force `force` x (0, 0, 1) x `forceMultiplier` (a velocity change by default) once the interval
// has passed, counted only while it has a body.
class ApplyRigidbodyForce : public IntervalRigidbodyPush {
 public:
  ApplyRigidbodyForce();
  void Update() override;
};

// At start, a velocity change of `force` along each body's forward (`selfForward`) or this
// object's forward, on every active body in its children (itself included).
class ApplyRigidbodyForceDownword : public rt::ScriptBehaviour {
 public:
  float force = 40;
  bool selfForward = false;
  void Start() override;

 protected:
  void Launch(const std::vector<rt::Rigidbody*>& bodies) const;
};

// The same on every body in its parents (itself included).
class ApplyRigidbodyForceUpward : public ApplyRigidbodyForceDownword {
 public:
  void Start() override;
};

// The same on its own bodies, then those of its parents, then those of its children.
class ApplyRigidbodyForceFully : public ApplyRigidbodyForceDownword {
 public:
  void Start() override;
};
