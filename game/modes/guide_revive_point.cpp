/*
 * Hands the command to the parkour revive point first, and only then switches its own object off.
 */
#include "game/modes/guide_revive_point.h"

#include "runtime/engine/game_object.h"
#include "runtime/engine/type_registry.h"

RT_TYPE(GuideRevivePoint, SyncMapObjectParkourRevivePoint) {}

void GuideRevivePoint::OnSyncMapCustomCmd(int32_t seat) {
  SyncMapObjectParkourRevivePoint::OnSyncMapCustomCmd(seat);
  gameObject()->SetActive(false);
}
