#pragma once
// Arms and jaws that swing between two angles about the z axis (the object is turned 270 about y,
// so z is the swing in the side-on plane). The host sends the reversals; every client turns its
// own copy at the same rate and is set to the limit when a reversal arrives.
#include <cstdint>

#include "net/battle/syncable_map_object.h"

// Swings forward from `minAngel` to `maxAngel`, resting `upStopTime` at each end.
class RotateCmdWithAngle : public SyncableMapObject {
 public:
  bool canMove = false;
  bool canStart = false;
  rt::Vector3 dir{0, 0, -1};
  // Seconds of active time before the host starts the swing.
  float startMoveAfterTime = 2;
  // Seconds of rest at each limit.
  float upStopTime = 3;
  bool hasFinishedFirst = false;
  // Degrees; the lower limit is negative.
  float minAngel = 0;
  float maxAngel = 0;
  // Seconds since the last reversal.
  float waitTime = 0;
  // Current angle in degrees.
  float ro = 0;

  void OnAwake() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnSyncMapCustomCmd(int32_t cmd) override;
};

// Opens to `minAngel`, then snaps shut to `maxAngel`; pauses `upStopTime` at its open end only.
class ClincherCmd : public SyncableMapObject {
 public:
  bool canMove = false;
  bool canStart = false;
  rt::Vector3 dir{0, 0, -1};
  float startMoveAfterTime = 2;
  float upStopTime = 3;
  bool hasFinishedFirst = false;
  float minAngel = 0;
  float maxAngel = 0;
  // False: the jaw holds still (a laser on it switches this).
  bool canHandle = true;
  float ro = 0;

  void OnStart() override;
  void OnUpdate() override;
  void OnSyncMapCustomCmd(int32_t cmd) override;

 private:
  void SetAngle(float limit);
};
