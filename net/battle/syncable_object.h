#pragma once
// A loose physical object of a level (or a spawned copy) whose position the host's physics decides;
// the other clients pull their copy toward the host's positions.
#include "net/battle/syncable_object_base.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/quaternion.h"

class SyncableObject : public SyncableObjectBase {
 public:
  enum class Mode : int { Physics = 0, Normal = 1 };

  bool DonotChangeRigibody = false;
  // Physics with a rigid body; Normal (moved by host-only components) without.
  Mode mode = Mode::Physics;
  float mSendTimeInterval = 0.2f;
  float mSendTime = 0;
  float TimeOutForAutoDisable = 60;
  float TimeOut = 0;
  rt::Vector3 mPositionEnd;
  // Units per second, from the last two receipts.
  rt::Vector3 mPositionSpeed;
  // Degrees per second.
  float mRotationSpeed = 0;
  float mTargetRotationAngle = 0;
  // Game time of the last receipt.
  float mLastSyncTime = 0;
  float mIntervalWithTwoSync = 0;
  // The last received up direction.
  rt::Vector3 mRotationEnd;
  rt::Vector3 mRotationEnd1;
  bool UseGravity = false;
  rt::Ref<rt::Rigidbody> rig;
  rt::Vector3 lastSendPosition;
  rt::Vector3 lastSendRotation;
  rt::Quaternion lastSendQua;
  // The transform batch should carry this object.
  bool WillSendNewTransform = false;
  bool hasSync = false;
  rt::Vector3 posAwake;
  float RotateSpeed = 4;
  float lerpingTime = 0;
  // Takes part in synchronisation (set when the level starts).
  bool enable = false;

  // When enabled: takes the current transform for the host's batch.
  void SendNewTransform();
  // A received transform (the host ignores it).
  void SyncNewTransform(const rt::Vector3& position, const rt::Vector3& up);
  void SetEnable(bool on) { enable = on; }

  void Awake() override;
  void Update() override;
  void OnCollisionEnter(const rt::Collision& collision) override;
};
