/*
 * Starts level bodies moving, either when a character touches them or at set times. The two
 * touch-driven classes share a pattern: the host's collision handler sends command 1, and the
 * command handler marks hasHit and starts a delayed routine that frees the rigid body. The
 * timetable class uses no commands; it counts physics time and applies one push after another.
 */
#include "maps/objects/move_along_path.h"

#include "characters/body/player_root_script.h"
#include "net/battle/battle_server.h"
#include "runtime/engine/coroutine.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/physics.h"
#include "runtime/physics/rigidbody.h"

RT_TYPE(MoveAlongPathWithForceCmd, SyncableMapObject) {
  using S = MoveAlongPathWithForceCmd;
  t.Field("times", &S::times);
  t.Field("force", &S::force);
  t.Field("forceMultiplier", &S::forceMultiplier);
  t.Field("hasHit", &S::hasHit);
}
RT_TYPE(MoveAlongPathWithForceLerp, SyncableMapObject) {
  using S = MoveAlongPathWithForceLerp;
  t.Field("times", &S::times);
  t.Field("force", &S::force);
  t.Field("forceMultiplier", &S::forceMultiplier);
  t.Field("time", &S::time);
  t.Field("index", &S::index);
}
RT_TYPE(TemplateSyncableMapObject, SyncableMapObject) { t.Field("hasHit", &TemplateSyncableMapObject::hasHit); }
RT_TYPE(TemplateSyncableMapObject2, SyncableMapObject) {}

bool TouchedByCharacter(const rt::Collision& c) {
  rt::Transform* other = c.transform();
  if (!other) return false;
  // The script is looked for on the hierarchy root, so contact with any child collider of a
  // character counts.
  rt::Transform* root = other->root();
  return root && root->gameObject()->GetComponent<PlayerRootScript>() != nullptr;
}

// ---- launched on touch ----

void MoveAlongPathWithForceCmd::OnCollisionEnter(const rt::Collision& c) {
  if (!BattleServer::IsHost() || hasHit) return;
  // A touch sends index 1, so the launch uses the second entry of times and force; with fewer than
  // two entries in either list the handler drops the command.
  if (TouchedByCharacter(c)) SendMapCustomCmd(1);
}

void MoveAlongPathWithForceCmd::OnSyncMapCustomCmd(int32_t k) {
  if (k < 0 || size_t(k) >= times.size() || size_t(k) >= force.size()) return;
  // Set by the command rather than by the touch, so clients that saw no collision record the
  // launch too.
  hasHit = true;
  StartRoutine(Launch(times[size_t(k)], force[size_t(k)]));
}

// Both values are passed by copy, so the waiting routine does not depend on the lists staying
// unchanged.
rt::Routine MoveAlongPathWithForceCmd::Launch(float delay, rt::Vector3 velocityChange) {
  co_await rt::WaitForSecondsRealtime(delay);
  if (rt::Rigidbody* body = gameObject()->GetComponent<rt::Rigidbody>()) {
    // Has to come before the push, since a kinematic body does not respond to forces.
    body->SetIsKinematic(false);
    body->AddForce(velocityChange, rt::ForceMode::VelocityChange);
  }
}

// ---- pushed on a timetable ----

void MoveAlongPathWithForceLerp::OnAwake() {
  mSyncMapObjectType = int32_t(SyncMapObjectType::Cmd) | int32_t(SyncMapObjectType::Lerp_Linear);
}

void MoveAlongPathWithForceLerp::FixedUpdate() {
  if (index < 0 || size_t(index) >= times.size()) return;
  time += rt::Time::fixedDeltaTime();
  // The clock is not reset between entries, so times are moments from the start: {1, 3} pushes
  // after 1 and after 3 seconds, not 4. They should ascend; an entry smaller than its predecessor
  // fires on the following physics step.
  if (time <= times[size_t(index)]) return;
  if (size_t(index) < force.size())
    if (rt::Rigidbody* body = gameObject()->GetComponent<rt::Rigidbody>())
      body->AddForce(force[size_t(index)] * forceMultiplier, rt::ForceMode::Acceleration);
  // Advances even when the entry has no force or the body is absent, so a gap does not hold up
  // later pushes.
  ++index;
}

// ---- the falling floor ----

void TemplateSyncableMapObject::OnAwake() {
  // Holds the floor in place until Fall reverses both settings.
  if (rt::Rigidbody* body = gameObject()->GetComponent<rt::Rigidbody>()) {
    body->SetIsKinematic(true);
    body->SetUseGravity(false);
  }
}

void TemplateSyncableMapObject::OnCollisionEnter(const rt::Collision& c) {
  if (!BattleServer::IsHost() || hasHit) return;
  if (TouchedByCharacter(c)) SendMapCustomCmd(1);
}

void TemplateSyncableMapObject::OnSyncMapCustomCmd(int32_t cmd) {
  if (cmd != 1) return;
  hasHit = true;
  StartRoutine(Fall());
}

rt::Routine TemplateSyncableMapObject::Fall() {
  co_await rt::WaitForSecondsRealtime(2);
  if (rt::Rigidbody* body = gameObject()->GetComponent<rt::Rigidbody>()) {
    body->SetIsKinematic(false);
    body->SetUseGravity(true);
  }
}
