#pragma once
// A snake's network identity: its id in the room's snake registry, its owner, and the target
// messages the host sends for it.
#include <cstdint>

#include "net/battle/syncable_object_base.h"

class PlayerRootScript;
class SnakeRobotController;

class SyncableSnake : public SyncableObjectBase {
 public:
  rt::Ref<SnakeRobotController> snake;
  // The owner's seat and account uuid; 0 without owner.
  int32_t ownner_id_in_room = 0;
  int64_t owner_uuid = 0;

  // The living character of that seat becomes the target; nothing when none matches.
  void SyncNewTarget(int32_t playerId);
  // Host only: broadcasts the target, then applies it here.
  void SendNewTarget(PlayerRootScript* c);

  void Start() override;
};
