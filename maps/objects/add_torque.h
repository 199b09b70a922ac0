#pragma once
// Spinning scenery: a torque every few frames or every physics step, and a turn of the transform
// about the play plane's normal (optionally only on the host, after a 3 s wait).
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/vector.h"

// A push on the object's own rigid body once `AddForceInterval` seconds have passed since the
// last; the subclass says which push.
class IntervalRigidbodyPush : public rt::ScriptBehaviour {
 public:
  rt::ForceMode mode{};
  float force = 0;
  float forceMultiplier = 100;
  float AddForceInterval = 0.2f;
  // Seconds since the last push.
  float x = 0;
  rt::Ref<rt::Rigidbody> rig;

  void Start() override;

 protected:
  // Counts the frame time; true (and the count restarts) once the interval is passed.
  bool Due();
};

// Torque `force` x (-1, 0, 0) x `forceMultiplier` once the interval has passed.
class AddTorque : public IntervalRigidbodyPush {
 public:
  void Update() override;
};

// Torque `force` x `dir` x `forceMultiplier` every physics step.
class AddTorqueAlways : public AddTorque {
 public:
  rt::Vector3 dir{-1, 0, 0};

  void Update() override {}
  void FixedUpdate() override;
};

// Turns the object to Euler (0, 270, ro), ro growing by `speed` a second of physics time.
class AddTransformRotation : public rt::ScriptBehaviour {
 public:
  static constexpr float kHostDelay = 3;

  float speed = 0;
  // With NeedHost: set on the host 3 s after start.
  bool canMove = false;
  bool NeedHost = false;
  float ro = 0;

  void Start() override;
  void FixedUpdate() override;

 private:
  // Game time at which the host starts turning; negative while not waiting.
  float moveAt_ = -1;
};
