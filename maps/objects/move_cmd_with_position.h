#pragma once
// Waypoint platforms driven by the host's commands: command k sends the platform on the leg from
// waypoint k-1 to waypoint k (k = 0 starts from the last one). Every client runs the legs itself;
// the host decides when a leg is over, and each command snaps a drifted copy back to the leg's
// departure, so all clients stay on the same waypoint.
#include <cstdint>
#include <vector>

#include "net/battle/syncable_map_object.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/animation_curve.h"

// Pushed along its waypoints by physics: a dynamic body on every client.
class MoveCmdWithPosition : public SyncableMapObject {
 public:
  // Seconds per leg, dwell at the waypoint included, counted from the leg's command.
  std::vector<float> times;
  // Acceleration per leg.
  std::vector<float> forceMultiplier;
  std::vector<rt::Ref<rt::Transform>> positions;
  // False: the platform stops for good at its last waypoint.
  bool loop = true;
  // Optional shaping of the push per leg, evaluated at the leg's elapsed share of its time.
  std::vector<rt::AnimationCurve> curves;
  // The leg under way; -1 before the first command.
  int32_t currentIndex = -1;
  // Seconds since the last command.
  float time = 0;
  rt::Ref<rt::Rigidbody> rig;
  // Seconds of physics time before the first command.
  float startTime = 5;

  // Within this distance the platform has arrived; beyond it a command snaps it back.
  static constexpr float kArrived = 0.3f;

  void OnAwake() override;
  void OnSyncMapCustomCmd(int32_t cmd) override;
  void FixedUpdate() override;

 private:
  // Kinematic, placed, dynamic again.
  void Place(rt::Transform* waypoint);
};

// Moved along its waypoints by interpolation, without physics; it always cycles.
class MoveCmdWithPosNoForce : public SyncableMapObject {
 public:
  std::vector<float> times;
  std::vector<rt::Ref<rt::Transform>> positions;
  int32_t currentIndex = -1;
  float time = 0;
  float startTime = 5;
  // Share of a leg covered per physics step: a leg takes 1 / speed steps.
  float speed = 1;

  static constexpr float kArrived = 0.05f;

  void OnAwake() override;
  void OnSyncMapCustomCmd(int32_t cmd) override;
  void FixedUpdate() override;
};
