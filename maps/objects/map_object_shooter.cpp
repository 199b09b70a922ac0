/*
 * Counts frame time towards the next shot once CurrentTime passes start_time; on the host each
 * full interval sends command 1 and requests a spawn at this object's position and facing.
 */
#include "maps/objects/map_object_shooter.h"

#include "net/battle/battle_server.h"
#include "net/battle/multi_player_mgr.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"

RT_TYPE(MapObjectShooter, SyncableMapObject) {
  using S = MapObjectShooter;
  t.Field("asset_id", &S::asset_id);
  t.Field("start_time", &S::start_time);
  t.Field("per_time", &S::per_time);
  t.Field("sinceTime", &S::sinceTime);
}

void MapObjectShooter::OnAwake() { mSyncMapObjectType = int32_t(SyncMapObjectType::Cmd); }

void MapObjectShooter::OnUpdate() {
  if (!(CurrentTime > start_time)) return;
  sinceTime += rt::Time::deltaTime();
  if (!(sinceTime > per_time)) return;
  // Restarts from zero, so overshoot is dropped: an interval of 2 reached at 2.01 does not carry
  // 0.01 over.
  sinceTime = 0;
  if (!BattleServer::IsHost()) return;
  SendMapCustomCmd(1);
  if (MultiPlayerMgr* room = MultiPlayerMgr::ins())
    room->RequestSpawnObject(asset_id, transform()->position(), transform()->forward());
}

void MapObjectShooter::OnSyncMapCustomCmd(int32_t cmd) {
  if (cmd == 1) sinceTime = 0;
}
