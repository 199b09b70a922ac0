/*
 * Turns objects either through physics, by torque on a rigid body found at start, or by writing
 * the rotation directly. The interval pushes share the counter in Due, while the constant torque
 * and the direct turn run in the physics step. The direct turn keeps its own angle and, when bound
 * to the host, waits for a start time first.
 */
#include "maps/objects/add_torque.h"

#include "net/battle/battle_server.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/physics.h"
#include "runtime/physics/rigidbody.h"

using rt::Vector3;

RT_TYPE(IntervalRigidbodyPush, rt::ScriptBehaviour) {
  t.Field("mode", &IntervalRigidbodyPush::mode);
  t.Field("force", &IntervalRigidbodyPush::force);
  t.Field("forceMultiplier", &IntervalRigidbodyPush::forceMultiplier);
  t.Field("AddForceInterval", &IntervalRigidbodyPush::AddForceInterval);
}
RT_TYPE(AddTorque, IntervalRigidbodyPush) {}
RT_TYPE(AddTorqueAlways, AddTorque) { t.Field("dir", &AddTorqueAlways::dir); }
RT_TYPE(AddTransformRotation, rt::ScriptBehaviour) {
  t.Field("speed", &AddTransformRotation::speed);
  t.Field("NeedHost", &AddTransformRotation::NeedHost);
}

void IntervalRigidbodyPush::Start() { rig = GetComponent<rt::Rigidbody>(); }

bool IntervalRigidbodyPush::Due() {
  x += rt::Time::deltaTime();
  // The excess is dropped at the restart: with an interval of 0.2 and frames of 0.15 s, a push
  // comes every 0.3 s.
  if (x <= AddForceInterval) return false;
  x = 0;
  return true;
}

void AddTorque::Update() {
  if (!Due()) return;
  if (rt::Rigidbody* body = rig.get()) body->AddTorque(Vector3(-1, 0, 0) * force * forceMultiplier, mode);
}

void AddTorqueAlways::FixedUpdate() {
  if (rt::Rigidbody* body = rig.get()) body->AddTorque(dir * force * forceMultiplier, mode);
}

void AddTransformRotation::Start() {
  // Only the z angle is carried over from the placed pose; x and y become 0 and 270 at the first
  // turn.
  ro = transform()->eulerAngles().z;
  if (NeedHost && BattleServer::IsHost()) moveAt_ = rt::Time::time() + kHostDelay;
}

void AddTransformRotation::FixedUpdate() {
  if (NeedHost) {
    if (!BattleServer::IsHost()) return;
    if (moveAt_ >= 0 && rt::Time::time() >= moveAt_) {
      canMove = true;
      // Disarms the wait; `canMove` stays set from here on.
      moveAt_ = -1;
    }
    if (!canMove) return;
  }
  ro += rt::Time::fixedDeltaTime() * speed;
  transform()->SetRotation(rt::Quaternion::Euler(0, 270, ro));
}
