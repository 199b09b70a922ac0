/*
 * Moves level objects in three ways: along a direction within a time window, steadily forward, or
 * towards a waypoint picked by a command. The windowed kind asks Direction for its heading from
 * OnUpdate or FixedUpdate, whichever the mode selects. The waypoint kind counts body parts in its
 * trigger callbacks, judges the count in OnUpdate and sends an index; OnSyncMapCustomCmd turns
 * that index into a velocity and a travel time, which OnUpdate then plays out.
 */
#include "maps/objects/map_object_move.h"

#include "foundation/config/const.h"
#include "net/battle/battle_server.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/rigidbody.h"

RT_TYPE(MoveDirectionType) { RT_ENUM_VALUES(t, MoveDirectionType, Back, Down, Forward, Left, Right, Up); }
RT_TYPE(MapObjectMove, SyncableMapObject) {
  using S = MapObjectMove;
  t.Field("duration", &S::duration);
  t.Field("startTime", &S::startTime);
  t.Field("isLogicOrPhysics", &S::isLogicOrPhysics);
  t.Field("speed", &S::speed);
  t.Field("force", &S::force);
  t.Field("eForceMode", &S::eForceMode);
  t.Field("isLocalOrWorld", &S::isLocalOrWorld);
  t.Field("eLocalMoveDirectionType", &S::eLocalMoveDirectionType);
  t.Field("localOffsetDirectionVector3", &S::localOffsetDirectionVector3);
  t.Field("worldDirectionVector3", &S::worldDirectionVector3);
  t.Field("mTransform", &S::mTransform);
  t.Field("mRigidbody", &S::mRigidbody);
  t.Field("startMarkTime", &S::startMarkTime);
}
RT_TYPE(MapObjectMoveForward, rt::ScriptBehaviour) { t.Field("speed", &MapObjectMoveForward::speed); }
RT_TYPE(MapObjectMoveWaypointByTrigger, SyncableMapObject) {
  using S = MapObjectMoveWaypointByTrigger;
  t.Field("duration", &S::duration);
  t.Field("startTime", &S::startTime);
  t.Field("isCanMove", &S::isCanMove);
  t.Field("waypointTransforms", &S::waypointTransforms);
  t.Field("speeds", &S::speeds);
  t.Field("currentIndex", &S::currentIndex);
  t.Field("currentNeedMoveTime", &S::currentNeedMoveTime);
  t.Field("mTransform", &S::mTransform);
  t.Field("startMarkTime", &S::startMarkTime);
  t.Field("directionX", &S::directionX);
  t.Field("directionY", &S::directionY);
  t.Field("directionZ", &S::directionZ);
  t.Field("delayJudgeTriggerCountTime", &S::delayJudgeTriggerCountTime);
  t.Field("delayJudgeTriggerCountMarkTime", &S::delayJudgeTriggerCountMarkTime);
  t.Field("isJudgeTrigger", &S::isJudgeTrigger);
  t.Field("triggerCount", &S::triggerCount);
}

// ---- constant motion ----

void MapObjectMove::OnStart() {
  mSyncMapObjectType = int32_t(SyncMapObjectType::Lerp_Linear);
  mTransform = transform();
  // The start mark is taken from the same clock that the mode later passes to Direction as now.
  if (isLogicOrPhysics) {
    startMarkTime = rt::Time::time();
  } else {
    mRigidbody = gameObject()->GetComponent<rt::Rigidbody>();
    startMarkTime = rt::Time::fixedTime();
  }
}

// Both ends count from the start mark: marked at 10 with startTime 3 and duration 120, motion runs
// after 13 and before 130, about 117 seconds. Outside that, out is not written.
bool MapObjectMove::Direction(float now, rt::Vector3& out) const {
  // The end is on the physics clock in both modes.
  if (!(startMarkTime + startTime < now) || !(rt::Time::fixedTime() < startMarkTime + duration)) return false;
  if (!isLocalOrWorld) {
    out = worldDirectionVector3;
    return true;
  }
  rt::Transform* t = mTransform.get();
  if (!t) return false;
  rt::Vector3 axis;
  switch (eLocalMoveDirectionType) {
    case MoveDirectionType::Forward:
      axis = t->forward();
      break;
    case MoveDirectionType::Back:
      axis = -t->forward();
      break;
    case MoveDirectionType::Up:
      axis = t->up();
      break;
    case MoveDirectionType::Down:
      axis = -t->up();
      break;
    case MoveDirectionType::Right:
      axis = t->right();
      break;
    case MoveDirectionType::Left:
      axis = -t->right();
      break;
  }
  // The sum is not normalised, so an offset also changes the speed: (0, 0, 1) plus (1, 0, 0) has a
  // length of about 1.41.
  out = axis + localOffsetDirectionVector3;
  return true;
}

void MapObjectMove::OnUpdate() {
  rt::Transform* t = mTransform.get();
  rt::Vector3 dir;
  if (!isLogicOrPhysics || !t || !Direction(rt::Time::time(), dir)) return;
  t->Translate(dir * speed * rt::Time::deltaTime(), rt::Space::Self);
}

void MapObjectMove::FixedUpdate() {
  rt::Rigidbody* body = mRigidbody.get();
  rt::Vector3 dir;
  if (isLogicOrPhysics || !body || !Direction(rt::Time::fixedTime(), dir)) return;
  body->AddForce(dir * force, eForceMode);
}

void MapObjectMoveForward::FixedUpdate() {
  rt::Transform* t = transform();
  // The forward axis is read anew on each step, so a turned object changes course. Speed 10 with a
  // 0.02 s step advances 0.2 units.
  t->SetPosition(t->position() + t->forward() * rt::Time::fixedDeltaTime() * speed);
}

// ---- to a waypoint while stood on ----

void MapObjectMoveWaypointByTrigger::OnStart() {
  mSyncMapObjectType = int32_t(SyncMapObjectType::Cmd) | int32_t(SyncMapObjectType::Lerp_Linear);
  mTransform = transform();
}

void MapObjectMoveWaypointByTrigger::Count(rt::Collider* other, int32_t delta) {
  if (!BattleServer::IsHost() || !other) return;
  rt::GameObject* part = other->gameObject();
  // Only player-layer parts directly under a parent named Rigidbodies are counted; enter and exit
  // pass the same filter so that the two can balance.
  if (!CONST::Layer::IsPlayerLayer(part->layer())) return;
  rt::Transform* parent = part->transform()->parent();
  if (!parent || parent->gameObject()->name() != "Rigidbodies") return;
  // The first change opens the wait and later ones do not extend it: with 0.3 s, touches at 5.0
  // and 5.2 are judged together from 5.3 on.
  if (!isJudgeTrigger) {
    isJudgeTrigger = true;
    delayJudgeTriggerCountMarkTime = rt::Time::time();
  }
  triggerCount += delta;
}

void MapObjectMoveWaypointByTrigger::OnTriggerEnter(rt::Collider* other) { Count(other, 1); }
void MapObjectMoveWaypointByTrigger::OnTriggerExit(rt::Collider* other) { Count(other, -1); }

void MapObjectMoveWaypointByTrigger::OnUpdate() {
  const float now = rt::Time::time();
  if (isJudgeTrigger && now - delayJudgeTriggerCountMarkTime >= delayJudgeTriggerCountTime && BattleServer::IsHost()) {
    isJudgeTrigger = false;
    // Only the count at the end of the wait matters, so a part that entered and left meanwhile
    // cancels out.
    SendMapCustomCmd(triggerCount > 0 ? 1 : 0);
  }
  rt::Transform* t = mTransform.get();
  if (!isCanMove || !t) return;
  if (now - startMarkTime < currentNeedMoveTime) {
    t->Translate(rt::Vector3(directionX, directionY, directionZ) * rt::Time::deltaTime(), rt::Space::Self);
    return;
  }
  // Frame steps rarely add up to the exact distance, so the move ends by time and the object is
  // then placed on the waypoint.
  if (currentIndex >= 0 && size_t(currentIndex) < waypointTransforms.size())
    if (rt::Transform* w = waypointTransforms[size_t(currentIndex)].get()) t->SetPosition(w->position());
  isCanMove = false;
}

void MapObjectMoveWaypointByTrigger::OnSyncMapCustomCmd(int32_t k) {
  if (waypointTransforms.empty() || currentIndex >= int32_t(waypointTransforms.size())) return;
  startMarkTime = rt::Time::time();
  currentIndex = k;
  // Both lists need an entry for the index; a shorter speeds list would otherwise be read past its
  // end.
  if (k < 0 || size_t(k) >= waypointTransforms.size() || size_t(k) >= speeds.size()) return;
  rt::Transform* w = waypointTransforms[size_t(k)].get();
  // A waypoint that cannot be reached at a positive speed would take for ever.
  if (!w || !(speeds[size_t(k)] > 0)) return;
  const rt::Vector3 offset = w->position() - transform()->position();
  // An offset of (0, 0, 6) at speed 3 takes 2 seconds with velocity (0, 0, 3). At zero distance
  // the time is 0, and the next OnUpdate goes straight to the final placement.
  currentNeedMoveTime = offset.magnitude() / speeds[size_t(k)];
  const rt::Vector3 v = offset.normalized() * speeds[size_t(k)];
  directionX = v.x;
  directionY = v.y;
  directionZ = v.z;
  isCanMove = true;
}
