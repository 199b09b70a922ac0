#pragma once
// Steady movers of level scenery: after a start delay the host moves or turns the object; its
// synced transform carries the motion to the other clients. Also the synced mover of the same
// kind and two empty markers kept on templates.
#include "net/battle/syncable_map_object.h"
#include "runtime/engine/component.h"

class HostOnlyBase : public rt::ScriptBehaviour {
 public:
  bool Enable = true;
  float CurrentTime = 0;
  float CurrentFixedTime = 0;
  float startAfterTime = 2;
  float startAfterFixedTime = 2;

  virtual void OnStart() {}
  virtual void OnUpdate() {}
  virtual void OnFixedUpdate() {}

  void Start() override { OnStart(); }
  void Update() override;
  void FixedUpdate() override;
};

class HostOnlyNormalMoveAlways : public HostOnlyBase {
 public:
  rt::Vector3 moveDirection;
  float moveSpeed = 10;
  void OnUpdate() override;
};

class HostOnlyNormalRotateAlways : public HostOnlyBase {
 public:
  rt::Vector3 rotationDirection;
  float rotateSpeed = 10;
  rt::Vector3 ro;
  void OnStart() override;
  void OnUpdate() override;
};

class HostEnableBase : public rt::ScriptBehaviour {};
class HostOnlyRotateAlways : public rt::ScriptBehaviour {};

class ConfigMoveSyncMapObject : public SyncableMapObject {
 public:
  rt::Vector3 moveDirection;
  rt::Vector3 rotationDirection;
  float moveSpeed = 10;
  float rotateSpeed1 = 10;
  float startMoveAfterTime = 2;
  rt::Vector3 dir;
  bool canMove = false;
  rt::Vector3 ro;
  float direc = -1;

  void OnAwake() override;
  void OnStart() override;
  void OnUpdate() override;
};
