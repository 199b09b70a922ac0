#pragma once
// Level bodies launched or dropped on the host's word: a character's touch makes the host send the
// command, and every client then launches (or drops) its own copy after the same delay. The pushed
// body on a fixed timetable moves on the host only and reaches the others by the transform sync.
#include <cstdint>
#include <vector>

#include "net/battle/syncable_map_object.h"
#include "runtime/engine/fwd.h"

// Launched when a character touches it: command k waits times[k] s of real time, then gives the
// body the velocity change force[k].
class MoveAlongPathWithForceCmd : public SyncableMapObject {
 public:
  std::vector<float> times;
  std::vector<rt::Vector3> force;
  float forceMultiplier = 0;  // not read
  bool hasHit = false;

  void OnSyncMapCustomCmd(int32_t cmd) override;
  void OnCollisionEnter(const rt::Collision& c) override;

 private:
  rt::Routine Launch(float delay, rt::Vector3 velocityChange);
};

// Pushed at fixed moments counted from creation (seconds of physics time).
class MoveAlongPathWithForceLerp : public SyncableMapObject {
 public:
  std::vector<float> times;
  std::vector<rt::Vector3> force;
  float forceMultiplier = 0;
  float time = 0;
  int32_t index = 0;

  void OnAwake() override;
  void FixedUpdate() override;
};

// A floor that falls 2 s (real time) after a character first touches it.
class TemplateSyncableMapObject : public SyncableMapObject {
 public:
  bool hasHit = false;

  void OnAwake() override;
  void OnSyncMapCustomCmd(int32_t cmd) override;
  void OnCollisionEnter(const rt::Collision& c) override;

 private:
  rt::Routine Fall();
};

// A synced level object with no behaviour of its own.
class TemplateSyncableMapObject2 : public SyncableMapObject {};

// Host only: whether the touching collider belongs to a character, so that a command goes out.
bool TouchedByCharacter(const rt::Collision& c);
