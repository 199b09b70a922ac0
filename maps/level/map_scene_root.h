#pragma once
// The map scene root on a level's root object: numbers every synced thing of the loaded level so
// that all clients agree on the ids without a message, and registers them with the room client.
#include <cstdint>
#include <optional>

#include "runtime/math/geometry.h"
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
  // initialises the level information and sets the edge box by the level's mode. A level filled
  // from a map document also gets its deadly zones (DeathZoneLow, DeathZoneHigh) moved beyond the
  // ends of the loaded pieces (FitDeathZones).
  void AutoLoadSyncable(GameMgr* mgr);

  // The box around the solid pieces under `root` (colliders that are not triggers, without a body
  // or on a kinematic one; inactive ones too with `includeInactive`), or nothing without any.
  static std::optional<rt::Bounds> SolidBounds(const rt::GameObject* root, bool includeInactive);
  // Moves the child zones DeathZoneLow and DeathZoneHigh (40 long) to lie just beyond the lowest
  // and highest z of the solid pieces, 11 below the lowest piece, where a bot's ground feelers see
  // them before the drop. Nothing without solid pieces.
  void FitDeathZones();
};
