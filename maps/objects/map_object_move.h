#pragma once
// Level objects in constant motion: for a limited time along a fixed direction (moved each frame,
// or pushed each physics step), straight ahead for ever, or to a waypoint while characters stand
// on them.
#include <cstdint>
#include <vector>

#include "net/battle/syncable_map_object.h"
#include "runtime/engine/fwd.h"
#include "runtime/physics/physics.h"

enum class MoveDirectionType : int32_t { Back = 0, Down = 1, Forward = 2, Left = 3, Right = 4, Up = 5 };

class MapObjectMove : public SyncableMapObject {
 public:
  // Seconds of physics time from the start mark until the motion stops.
  float duration = 120;
  // Seconds from the start mark until the motion begins.
  float startTime = 3;
  // True: the transform moves each frame (game time); false: the body is pushed each physics step.
  bool isLogicOrPhysics = true;
  // Units per second of the transform mode; a spawner may replace it.
  float speed = 1;
  // Push of the physics mode; a spawner may replace it.
  float force = 100;
  rt::ForceMode eForceMode = rt::ForceMode::VelocityChange;
  // False: `worldDirectionVector3`; true: the object's own axis plus the offset.
  bool isLocalOrWorld = false;
  MoveDirectionType eLocalMoveDirectionType = MoveDirectionType::Forward;
  rt::Vector3 localOffsetDirectionVector3;
  rt::Vector3 worldDirectionVector3;
  rt::Ref<rt::Transform> mTransform;
  rt::Ref<rt::Rigidbody> mRigidbody;
  float startMarkTime = 0;

  void OnStart() override;
  void OnUpdate() override;
  void FixedUpdate() override;

  // The direction of motion at `now` (game time in transform mode, physics time in physics mode);
  // false outside the motion's window.
  bool Direction(float now, rt::Vector3& out) const;
};

// Advances along its forward axis each physics step, independently on every client.
class MapObjectMoveForward : public rt::ScriptBehaviour {
 public:
  float speed = 10;
  void FixedUpdate() override;
};

// Moves to waypoint 1 while character body parts are in its trigger and back to waypoint 0 when
// they have left, decided by the host 0.3 s after the first touch of a burst.
class MapObjectMoveWaypointByTrigger : public SyncableMapObject {
 public:
  float duration = 240;  // not read
  float startTime = 3;   // not read
  bool isCanMove = false;
  std::vector<rt::Ref<rt::Transform>> waypointTransforms;
  // Units per second toward each waypoint.
  std::vector<float> speeds;
  int32_t currentIndex = -1;
  // Seconds the current move takes.
  float currentNeedMoveTime = 0;
  rt::Ref<rt::Transform> mTransform;
  // Game time of the last command.
  float startMarkTime = 0;
  // Velocity of the current move.
  float directionX = 0, directionY = 0, directionZ = 0;
  float delayJudgeTriggerCountTime = 0.3f;
  float delayJudgeTriggerCountMarkTime = 0;
  bool isJudgeTrigger = false;
  // Character body parts inside the trigger, as counted on the host.
  int32_t triggerCount = 0;

  void OnStart() override;
  void OnUpdate() override;
  void OnSyncMapCustomCmd(int32_t cmd) override;
  void OnTriggerEnter(rt::Collider* other) override;
  void OnTriggerExit(rt::Collider* other) override;

 private:
  void Count(rt::Collider* other, int32_t delta);
};
