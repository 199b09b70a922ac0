/*
 * Swings an arm and a jaw between two angles about z, with the turning points agreed by command.
 * OnUpdate adds each frame's turn to `ro` and writes it to the transform; passing a limit sends
 * command 1 or 2. The handler then snaps to that limit and reverses `dir`, which removes any drift
 * between copies.
 */
#include "maps/objects/rotate_cmd_with_angle.h"

#include <cmath>

#include "net/battle/battle_server.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"

RT_TYPE(RotateCmdWithAngle, SyncableMapObject) {
  using S = RotateCmdWithAngle;
  t.Field("canMove", &S::canMove);
  t.Field("canStart", &S::canStart);
  t.Field("dir", &S::dir);
  t.Field("startMoveAfterTime", &S::startMoveAfterTime);
  t.Field("upStopTime", &S::upStopTime);
  t.Field("hasFinishedFirst", &S::hasFinishedFirst);
  t.Field("minAngel", &S::minAngel);
  t.Field("maxAngel", &S::maxAngel);
  t.Field("waitTime", &S::waitTime);
  t.Field("ro", &S::ro);
}
RT_TYPE(ClincherCmd, SyncableMapObject) {
  using S = ClincherCmd;
  t.Field("canMove", &S::canMove);
  t.Field("canStart", &S::canStart);
  t.Field("dir", &S::dir);
  t.Field("startMoveAfterTime", &S::startMoveAfterTime);
  t.Field("upStopTime", &S::upStopTime);
  t.Field("hasFinishedFirst", &S::hasFinishedFirst);
  t.Field("minAngel", &S::minAngel);
  t.Field("maxAngel", &S::maxAngel);
  t.Field("canHandle", &S::canHandle);
  t.Field("ro", &S::ro);
}

namespace {
// The swing's own turn per frame: `rotateSpeed` degrees per 1/60 s.
float Turn(const rt::Vector3& dir, float rotateSpeed) { return dir.z * rotateSpeed * rt::Time::deltaTime() * 60; }
}  // namespace

// ---- the arm ----

void RotateCmdWithAngle::OnAwake() { mSyncMapObjectType = int32_t(SyncMapObjectType::Cmd); }

// Starting from the placed angle avoids a jump on the first turn.
void RotateCmdWithAngle::OnStart() { ro = transform()->eulerAngles().z; }

void RotateCmdWithAngle::OnUpdate() {
  waitTime += rt::Time::deltaTime();
  if (CurrentTime > startMoveAfterTime && !hasFinishedFirst) SendMapCustomCmd(3);
  if (!canMove) return;
  if (waitTime > upStopTime) canStart = true;
  if (!canStart) return;
  const float z = transform()->eulerAngles().z;
  // Euler angles read 0 to 360, so values above 180 stand for negative ones: 330 is -30, which is
  // past a minAngel of -20.
  if (z > 180 && z - 360 < minAngel) {
    SendMapCustomCmd(1);
    return;
  }
  if (z <= 180 && z > maxAngel) SendMapCustomCmd(2);
  ro += Turn(dir, rotateSpeed);
  transform()->SetEulerAngles({0, 270, ro});
}

void RotateCmdWithAngle::OnSyncMapCustomCmd(int32_t cmd) {
  float limit;
  switch (cmd) {
    case 3:
      canMove = true;
      hasFinishedFirst = true;
      return;
    case 1:
      dir = {0, 0, 1};
      limit = minAngel;
      break;
    case 2:
      dir = {0, 0, -1};
      limit = maxAngel;
      break;
    default:
      return;
  }
  // Starts the dwell: the arm rests until waitTime exceeds upStopTime again.
  canStart = false;
  waitTime = 0;
  transform()->SetEulerAngles({0, 270, limit});
  // Must equal the angle just set, or the next turn would continue from the old one.
  ro = limit;
  canMove = true;
}

// ---- the jaw ----

void ClincherCmd::OnStart() { ro = transform()->eulerAngles().z; }

void ClincherCmd::OnUpdate() {
  if (CurrentTime > startMoveAfterTime)
    canMove = true;
  else if (!canMove)
    return;
  if (CurrentTime > upStopTime) canStart = true;
  // The first swing needs no dwell; after command 2 the jaw waits for canStart.
  if (!canHandle || (hasFinishedFirst && !canStart)) return;
  // Distance from the half turn, so both sides share one test: 15 and 345 both give 165, past a
  // minAngel of 20 because 165 > 160.
  const float a = std::fabs(ro - 180);
  if (a > 180 - minAngel) {
    SendMapCustomCmd(1);
    return;
  }
  if (a < 180 - maxAngel) SendMapCustomCmd(2);
  ro += Turn(dir, rotateSpeed);
  transform()->SetEulerAngles({0, 270, ro});
}

// With a limit of 20, a jaw at 15 goes to 20 and one at 345 goes to 340.
void ClincherCmd::SetAngle(float limit) {
  // A jaw on the far side of the half turn mirrors its limits.
  const float angle = ro < 180 ? limit : 360 - limit;
  transform()->SetEulerAngles({0, 270, angle});
  ro = angle;
}

void ClincherCmd::OnSyncMapCustomCmd(int32_t cmd) {
  if (cmd == 1) {
    dir = {0, 0, 1};
    SetAngle(minAngel);
  } else if (cmd == 2) {
    dir = {0, 0, -1};
    // Restarts the dwell clock. canMove stays set, so the initial start delay is not repeated.
    CurrentTime = 0;
    canStart = false;
    hasFinishedFirst = true;
    SetAngle(maxAngel);
  }
}
