#include "net/battle/multi_player_mgr.h"

#include "game/core/game_mgr.h"
#include "net/battle/syncable_player.h"
#include "runtime/engine/statics.h"

namespace {
RT_STATIC_RESET(MultiPlayerMgr, { MultiPlayerMgr::ins_.reset(); });
}  // namespace

void MultiPlayerMgr::Awake() { ins_ = this; }

void MultiPlayerMgr::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
}

void MultiPlayerMgr::AddSyncPlayer(SyncablePlayer* p) {
  if (!rt::IsAlive(p)) return;
  auto it = mSyncPlayers.find(p->id);
  if (it != mSyncPlayers.end() && it->second) return;
  mSyncPlayers[p->id] = p;
}

void MultiPlayerMgr::RemoveSyncPlayer(SyncablePlayer* p) {
  if (!p) return;
  auto it = mSyncPlayers.find(p->id);
  if (it != mSyncPlayers.end() && it->second.get() == p) mSyncPlayers.erase(it);
}

bool MultiPlayerMgr::HasSyncPlayer(SyncablePlayer* p) const {
  if (!p) return false;
  auto it = mSyncPlayers.find(p->id);
  return it != mSyncPlayers.end() && it->second.get() == p;
}

SyncablePlayer* MultiPlayerMgr::GetSyncPlayer(int seat) const {
  auto it = mSyncPlayers.find(seat);
  return it == mSyncPlayers.end() ? nullptr : it->second.get();
}

rt::GameObject* MultiPlayerMgr::OnSpawnWeapon(int weaponIndex, int spawnId) {
  GameMgr* mgr = GameMgr::ins();
  return mgr ? mgr->SpawnWeapon(weaponIndex, spawnId, rt::Vector3::zero) : nullptr;
}
