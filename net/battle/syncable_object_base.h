#pragma once
// The base of everything the room client registers by id: synced objects and synced level objects.
// It also holds what both do with a received transform.
#include <cstdint>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/vector.h"

class SyncableObjectBase : public rt::ScriptBehaviour {
 public:
  // The sync id, unique within the level: the room client's registry key (int16 on the transform wire).
  int32_t id = 0;

 protected:
  // What a receipt derives from the position and up direction received now, given the current
  // transform: the target, the velocity and turning speed over the time since the previous
  // receipt (infinite or undefined when two come in one frame; the pull guards against that).
  template <class Self>
  static void TakeReceipt(Self& s, rt::Transform* t, const rt::Vector3& position, const rt::Vector3& up);
};

#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"

template <class Self>
void SyncableObjectBase::TakeReceipt(Self& s, rt::Transform* t, const rt::Vector3& position, const rt::Vector3& up) {
  const float now = rt::Time::time();
  s.hasSync = true;
  s.mIntervalWithTwoSync = now - s.mLastSyncTime;
  s.mPositionEnd = position;
  s.mPositionSpeed = (position - t->position()) / s.mIntervalWithTwoSync;
  s.mRotationEnd = up;
  s.mTargetRotationAngle = rt::Vector3::Angle(up, t->up());
  s.mRotationSpeed = s.mTargetRotationAngle / s.mIntervalWithTwoSync;
  s.mLastSyncTime = now;
}
