/*
 * Moves platforms from waypoint to waypoint, where leg k ends at positions[k] and may be left once
 * times[k] has passed. One class accelerates a rigid body towards the target, the other sets the
 * position by interpolation. In both, FixedUpdate counts down startTime, has the host send command
 * 0, and then travels the current leg until it sends the next index. The command handler puts a
 * copy that is out of place back at the departure waypoint and restarts the leg clock.
 */
#include "maps/objects/move_cmd_with_position.h"

#include <algorithm>

#include "net/battle/battle_server.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/rigidbody.h"

RT_TYPE(MoveCmdWithPosition, SyncableMapObject) {
  using S = MoveCmdWithPosition;
  t.Field("times", &S::times);
  t.Field("forceMultiplier", &S::forceMultiplier);
  t.Field("positions", &S::positions);
  t.Field("loop", &S::loop);
  t.Field("curves", &S::curves);
  t.Field("currentIndex", &S::currentIndex);
  t.Field("time", &S::time);
  t.Field("rig", &S::rig);
  t.Field("startTime", &S::startTime);
}
RT_TYPE(MoveCmdWithPosNoForce, SyncableMapObject) {
  using S = MoveCmdWithPosNoForce;
  t.Field("times", &S::times);
  t.Field("positions", &S::positions);
  t.Field("currentIndex", &S::currentIndex);
  t.Field("time", &S::time);
  t.Field("startTime", &S::startTime);
  t.Field("speed", &S::speed);
}

namespace {
// The waypoint of a command's departure: k-1, or the last one for k = 0.
rt::Transform* Departure(const std::vector<rt::Ref<rt::Transform>>& positions, int32_t k, size_t legs) {
  if (positions.empty() || legs == 0) return nullptr;
  // With four legs and four waypoints, command 2 departs from waypoint 1 and command 0 from
  // waypoint 3, which closes the loop.
  const size_t i = k <= 0 ? positions.size() - 1 : size_t(k - 1) % legs;
  return i < positions.size() ? positions[i].get() : nullptr;
}

rt::Transform* At(const std::vector<rt::Ref<rt::Transform>>& positions, int32_t i) {
  return i >= 0 && size_t(i) < positions.size() ? positions[size_t(i)].get() : nullptr;
}
}  // namespace

// ---- pushed by physics ----

void MoveCmdWithPosition::OnAwake() {
  mSyncMapObjectType = int32_t(SyncMapObjectType::Cmd);
  rig = gameObject()->GetComponent<rt::Rigidbody>();
}

void MoveCmdWithPosition::Place(rt::Transform* waypoint) {
  rt::Rigidbody* body = rig.get();
  if (!body || !waypoint) return;
  // The body is made kinematic for the jump so that physics does not act on it meanwhile. It ends
  // up non-kinematic whatever it was before, ready for the pushes in FixedUpdate.
  body->SetIsKinematic(true);
  transform()->SetPosition(waypoint->position());
  body->SetIsKinematic(false);
}

void MoveCmdWithPosition::FixedUpdate() {
  const float dt = rt::Time::fixedDeltaTime();
  startTime -= dt;
  if (startTime > 0) return;
  const int32_t legs = int32_t(times.size());
  // The last leg of a platform that does not loop is still travelled; only no command follows it.
  const bool last = !loop && currentIndex + 1 >= legs;
  // True only when there are no legs at all and no loop, so an empty platform sends nothing.
  if (last && currentIndex < 0) return;
  // Other clients wait here until a command gives them an index.
  if (currentIndex < 0) {
    if (BattleServer::IsHost()) {
      time = 0;
      SendMapCustomCmd(0);
    }
    return;
  }
  rt::Transform* target = At(positions, currentIndex);
  rt::Rigidbody* body = rig.get();
  if (!target || !body || currentIndex >= legs) return;
  const rt::Vector3 offset = target->position() - transform()->position();
  const rt::Vector3 dir = offset.normalized();
  const float d = offset.magnitude();
  time += dt;
  // Arrival and elapsed time are both required: a platform that is early waits at the waypoint,
  // and one that is late keeps being pushed until it gets there. With three legs, leg 2 is
  // followed by leg 0.
  if (d < kArrived) {
    if (!last && time > times[size_t(currentIndex)]) SendMapCustomCmd((currentIndex + 1) % legs);
    return;
  }
  float b = 1;
  // The curve is read at the fraction of the leg's time: 1 second into a 4 second leg reads 0.25,
  // and a late platform reads beyond 1. The check on times avoids a division by zero.
  if (size_t(currentIndex) < curves.size() && times[size_t(currentIndex)] > 0)
    b = curves[size_t(currentIndex)].Evaluate(time / times[size_t(currentIndex)]);
  // A leg without a multiplier gets no push at all, whereas a missing curve counts as 1.
  const float a = size_t(currentIndex) < forceMultiplier.size() ? forceMultiplier[size_t(currentIndex)] : 0;
  body->AddForce(dir * a * b, rt::ForceMode::Acceleration);
}

void MoveCmdWithPosition::OnSyncMapCustomCmd(int32_t k) {
  const size_t legs = times.size();
  // A command is a leg index from the host: anything else would index past the waypoints.
  if (k < 0 || size_t(k) >= legs) return;
  rt::Transform* from = Departure(positions, k, legs);
  // Depends on the old currentIndex, so the index may only be overwritten at the end of this
  // handler.
  if (k != 0 && currentIndex < 0) {
    Place(from);  // joined late: start where the host's platform left from
  } else if (rt::Rigidbody* body = rig.get(); body && from && !body->isKinematic()) {
    // Small differences are left alone to avoid a visible jump; a copy at least kArrived away from
    // the departure point is put back there.
    if (rt::Vector3::Distance(transform()->position(), from->position()) >= kArrived) Place(from);
  }
  currentIndex = k;
  time = 0;
}

// ---- moved by interpolation ----

void MoveCmdWithPosNoForce::OnAwake() { mSyncMapObjectType = int32_t(SyncMapObjectType::Cmd); }

void MoveCmdWithPosNoForce::FixedUpdate() {
  const float dt = rt::Time::fixedDeltaTime();
  startTime -= dt;
  if (startTime > 0) return;
  if (currentIndex < 0) {
    if (BattleServer::IsHost()) {
      time = 0;
      SendMapCustomCmd(0);
    }
    return;
  }
  const int32_t count = int32_t(positions.size());
  rt::Transform* target = At(positions, currentIndex);
  if (!target || currentIndex >= int32_t(times.size())) return;
  rt::Transform* self = transform();
  const float d = rt::Vector3::Distance(self->position(), target->position());
  time += dt;
  if (d < kArrived) {
    if (time > times[size_t(currentIndex)]) SendMapCustomCmd((currentIndex + 1) % int32_t(times.size()));
    return;
  }
  // Adding count before the modulo keeps the index from going negative: with four waypoints, leg 0
  // starts from waypoint 3.
  rt::Transform* previous = positions[size_t((currentIndex + count - 1) % count)].get();
  if (!previous) return;
  // time / dt is the number of physics steps spent on this leg, so speed is the fraction covered
  // per step: 0.01 takes 100 steps. The cap keeps the platform from passing its target.
  const float factor = std::min(1.0f, time / dt * speed);
  // Computed from the two fixed ends rather than from the current position, so no error builds up
  // along the leg.
  self->SetPosition(rt::Vector3::Lerp(previous->position(), target->position(), factor));
}

void MoveCmdWithPosNoForce::OnSyncMapCustomCmd(int32_t k) {
  if (times.empty() || positions.empty()) return;
  const size_t legs = times.size();
  if (k < 0 || size_t(k) >= legs) return;
  // A missing departure waypoint skips the correction only; the leg still begins from wherever the
  // platform is.
  if (rt::Transform* from = Departure(positions, k, legs)) {
    rt::Transform* self = transform();
    const bool joinedLate = k != 0 && currentIndex < 0;
    if (joinedLate || rt::Vector3::Distance(self->position(), from->position()) >= kArrived)
      self->SetPosition(from->position());
  }
  currentIndex = k;
  // The clock has to restart with the index, or interpolation would begin part way along the new
  // leg.
  time = 0;
}
