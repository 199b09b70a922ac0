#pragma once
// A tutorial checkpoint: a parkour revive point that goes out of sight once taken, so each is
// taken once; it stays the taker's revive point while hidden.
#include "game/modes/sync_map_object_parkour_revive_point.h"

class GuideRevivePoint : public SyncMapObjectParkourRevivePoint {
 public:
  void OnSyncMapCustomCmd(int32_t seat) override;
};
