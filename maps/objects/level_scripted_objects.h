#pragma once
// Small scripted objects written for one built-in level each (the class name carries the level).
// The host decides by timer, draw or contact and sends a command; every client applies it.
#include <cstdint>
#include <random>
#include <vector>

#include "net/battle/syncable_map_object.h"
#include "runtime/engine/coroutine.h"

class RayMapObject;
class RayMapObjectStandalone;

// Half of these vanish at the start of the level.
class L1_14_Blocks : public SyncableMapObject {
 public:
  bool islaunch = false;
  void OnUpdate() override;
  void OnSyncMapCustomCmd(int32_t cmd) override;
};

// A wheel that the host rolls along z after a delay.
class L1_14_Cricle : public SyncableMapObject {
 public:
  enum class MoveDirection : int32_t { ToLeft = 0, ToRight = 1 };
  float moveSpeed = 100;
  float startMoveAfterTime = 2;
  MoveDirection direction = MoveDirection::ToLeft;
  rt::Vector3 dir;
  bool canMove = false;
  float ro = 0;
  float direc = -1;
  void OnAwake() override;
  void OnStart() override;
  void OnUpdate() override;
};

// Crumbles: falls `time` seconds after a character first touched it.
class L1_5_Blocks : public SyncableMapObject {
 public:
  float time = 2;
  bool running = false;
  float running_time = 0;
  bool hasHit = false;
  void OnAwake() override;
  void OnUpdate() override;
  void OnSyncMapCustomCmd(int32_t cmd) override;
  void OnCollisionEnter(const rt::Collision& c) override;
};

// As L1_14_Cricle without the rotation.
class L1_6_Cricle : public SyncableMapObject {
 public:
  enum class MoveDirection : int32_t { ToLeft = 0, ToRight = 1 };
  float moveSpeed = 100;
  float startMoveAfterTime = 2;
  MoveDirection direction = MoveDirection::ToLeft;
  rt::Vector3 dir;
  bool canMove = false;
  void OnAwake() override;
  void OnStart() override;
  void OnUpdate() override;
};

// 5 s at rest, 5 s pushed down, 5 s pushed up, after a real-time start delay.
class L7_11_Rect : public SyncableMapObject {
 public:
  float startTime = 5;
  float forceMulitiplier = 1;
  bool canMove = false;
  float time = 0;
  void OnAwake() override;
  void OnStart() override;
  void OnUpdate() override;

 private:
  rt::Routine WaitToMove();
};

// A box the host slides toward +z until `threshold`; sent back to its start by its receiver.
class L7_13_Box : public SyncableMapObject {
 public:
  float threshold = 20;
  rt::Vector3 initPos;
  bool canMove = false;
  float moveSpeed = 1;
  void goInitPos();
  void OnAwake() override;
  void OnStart() override;
  void OnUpdate() override;
};

// Every 5 s of real time the host draws one of ten numbers; a number naming a box restarts it.
class L7_13_Reciver : public SyncableMapObject {
 public:
  rt::Vector3 dir;
  std::vector<rt::Ref<rt::GameObject>> boxs;
  std::mt19937 random;
  void OnAwake() override;
  void OnStart() override;
  void OnSyncMapCustomCmd(int32_t cmd) override;

 private:
  rt::Routine Draw();
};

// A block that the host's commands send between two points every 3 s; each client lerps its own.
class L7_16_Blocks : public SyncableMapObject {
 public:
  rt::Vector3 upPos;
  rt::Vector3 downPos;
  float upSpeed = 0;
  float downSpeed = 0;
  bool isUp = false;
  bool hasHit = false;
  void OnStart() override;
  void OnUpdate() override;
  void OnSyncMapCustomCmd(int32_t cmd) override;
};

// Switches the standalone rays under it: on `ShowTime`, off `HideTime`.
class L7_1_Block : public SyncableMapObject {
 public:
  float ShowTime = 5;
  float HideTime = 1.5f;
  bool visible = true;
  std::vector<rt::Ref<RayMapObjectStandalone>> rayLines;
  void OnAwake() override;
  void OnUpdate() override;
  void OnSyncMapCustomCmd(int32_t cmd) override;
};

// Switches its ray emitters off and on every 5 s of real time, starting on.
class L7_1_Ray : public SyncableMapObject {
 public:
  std::vector<rt::Ref<rt::GameObject>> rayMap;
  std::vector<rt::Ref<rt::GameObject>> rayLine;
  void OnAwake() override;
  void OnStart() override;
  void OnSyncMapCustomCmd(int32_t cmd) override;

 private:
  rt::Routine Count();
};
