#pragma once
// The map scene root on a level's root object: numbers every synced thing of the loaded level so
// that all clients agree on the ids without a message, and registers them with the room client.
#include <cstdint>

#include "runtime/engine/component.h"

class GameMgr;

class MapSceneRoot : public rt::ScriptBehaviour {
 public:
  // The last id handed out; the first object gets id + 1 (6 with the default).
  int32_t id = 5;
  // Ids were handed out.
  bool hasAuto = false;
  // The last id handed out at load on the newest level.
  static inline int32_t CurrentMapDynamicSpawnIdBase = 0;

  // Once: hands out ids from `id` upward, in this order and each group in hierarchy order (depth
  // first, children in order, inactive objects included): synced objects, synced level objects,
  // placed weapons, breakable blocks; registers them with the room client, sets the spawn base,
  // initialises the level information and sets the edge box by the level's mode.
  void AutoLoadSyncable(GameMgr* mgr);
};
