#pragma once
// The base of every interactive level object whose behaviour must be the same on all clients.
// The host decides; the others follow through three channels: commands (the host picks a number
// and every client runs the command handler with it), damage (the host's hit applied everywhere)
// and, for objects flagged for it, the transform (the host's physics moves the object and the
// other clients pull their copy toward the host's positions). Its life cycle (creation, start,
// per-frame step) runs only while the level is active.
#include <cstdint>

#include "net/battle/syncable_object_base.h"
#include "runtime/math/quaternion.h"

class CommonHealthHandler;

// Flags: only Lerp_Linear changes what the base does.
enum class SyncMapObjectType : int32_t { None = 1, Cmd = 2, Lerp_Linear = 4, Lerp_Force_Array = 8 };

class SyncableMapObject : public SyncableObjectBase {
 public:
  enum class RotationMethod : int { Lerping = 0, Adding = 1 };

  // Seconds the object has been running while active.
  float CurrentTime = 0;
  // The pull leaves the position alone.
  bool IgnorePosition = false;
  // The pull leaves the rotation alone.
  bool IgnoreRotartion = false;
  // Flags of SyncMapObjectType.
  int32_t mSyncMapObjectType = int32_t(SyncMapObjectType::None);
  // Position at creation.
  rt::Vector3 mPositionAwake;
  // The health component found at creation on the object, its parents or its children.
  rt::Ref<CommonHealthHandler> health;
  float mSendTimeInterval = 0.2f;
  float mSendTime = 0;
  // The last received position and up direction.
  rt::Vector3 mPositionEnd;
  // Units per second, from the last two receipts.
  rt::Vector3 mPositionSpeed;
  rt::Vector3 mRotationEnd;
  // Degrees per second, from the last two receipts.
  float mRotationSpeed = 0;
  // Degrees between the current and the received up direction at the last receipt.
  float mTargetRotationAngle = 0;
  // Game time of the last receipt.
  float mLastSyncTime = 0;
  float mIntervalWithTwoSync = 0;
  float TimeOutForAutoDisable = 0.5f;
  float TimeOut = 0;
  // The per-frame step runs.
  bool enable = true;
  rt::Vector3 lastSendPosition;
  // The up direction taken for the batch.
  rt::Vector3 lastSendRotation;
  rt::Quaternion lastSendQua;
  // The transform batch should carry this object.
  bool WillSendNewTransform = false;
  bool hasSync = false;
  bool enableLerp = true;
  RotationMethod method = RotationMethod::Adding;
  // Turning rate of the Lerping pull.
  float rotateSpeed = 4;
  bool sendTransformPause = false;
  // The level runs for this object: false at creation online, true offline.
  bool IsActive = false;

  // ---- hooks, in slot order (all empty here) ----
  virtual void TakeDamaged(int64_t uuid) { (void)uuid; }
  virtual void Die(int64_t uuid) { (void)uuid; }
  virtual void OnSyncMapCustomCmd(int32_t cmd) { (void)cmd; }
  virtual void OnUpdate() {}
  virtual void OnStart() {}
  virtual void OnAwake() {}

  // The host's command: broadcast when a facade exists, then run here. Elsewhere nothing.
  void SendMapCustomCmd(int32_t cmd);
  // A received command: the handler gets its low 32 bits.
  void SyncMapCustomCmd(int64_t cmd) { OnSyncMapCustomCmd(int32_t(uint32_t(uint64_t(cmd)))); }
  // Networked host only: broadcast the hit, then apply it here.
  void SendTakeDamage(int32_t type, int64_t uuid, int32_t new_hp);
  // Applies a hit through the health component, then TakeDamaged; nothing without one.
  void SyncTakeDamage(int32_t type, int64_t uuid, int32_t new_hp);
  // Networked and flagged Lerp_Linear: takes the current transform for the host's batch.
  void SendNewTransform();
  // A received transform (the host ignores it).
  void SyncNewTransform(const rt::Vector3& position, const rt::Vector3& up);
  void EnableLerping() { enableLerp = true; }
  void DisableLerping() { enableLerp = false; }
  void PauseSendTransform() { sendTransformPause = true; }
  void ResumeSendTransform() { sendTransformPause = false; }
  void SendTimeIntervale(float v) { mSendTimeInterval = v; }

  // Layers 10, 12, 13 and 14.
  static bool IsTerrainLayer(int32_t layer) { return layer == 10 || layer == 12 || layer == 13 || layer == 14; }
  static bool HasFlag(int32_t flag, int32_t target) { return (flag & target) != 0; }

  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  void Pull(float dt);
};
