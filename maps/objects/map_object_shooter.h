#pragma once
// Asks the room to spawn a networked object at a fixed interval; every client's interval clock
// restarts with the host's shot.
#include <cstdint>

#include "net/battle/syncable_map_object.h"

class MapObjectShooter : public SyncableMapObject {
 public:
  // The spawnable object's asset id.
  int32_t asset_id = 1;
  // Seconds of active time before the interval clock runs.
  float start_time = 5;
  // Seconds between shots.
  float per_time = 2;
  float sinceTime = 0;

  void OnAwake() override;
  void OnUpdate() override;
  void OnSyncMapCustomCmd(int32_t cmd) override;
};
