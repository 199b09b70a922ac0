#include "net/battle/multi_player_mgr.h"

#include <cmath>

#include "characters/body/player_root_script.h"
#include "characters/combat/player_defence.h"
#include "characters/combat/player_health.h"
#include "game/core/game_mgr.h"
#include "net/battle/battle_server.h"
#include "net/battle/msg_stream.h"
#include "net/battle/syncable_player.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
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

void MultiPlayerMgr::SendChangeMap(const LoadMapInfo& info) {
  if (GameMgr* mgr = GameMgr::ins(); mgr && mgr->KillLocking) return;
  lastLoadMapInfo = info;
  SendLoadSceneLevel(info);
}

void MultiPlayerMgr::SendLoadSceneLevel(const LoadMapInfo& info) {
  BattleServer* server = BattleServer::ins();
  if (!BattleServer::IsNetwork() || !server) return;
  auto msg = MsgStream::Create(MsgType::CUSTOM_CMD, CustomMsgType::load_scene_level);
  msg->Write(info.mapIndex).Write(info.kingId).Write(info.customsId);
  server->Send(msg);
}

void MultiPlayerMgr::Update() {
  if (!BattleServer::IsNetwork() && !LocalPlayer) {
    if (PlayerRootScript* self = PlayerRootScript::self()) LocalPlayer = self->gameObject();
  }
  MsgLoop();
}

namespace {

// The defence component of the character of a one-byte seat, or null with the room's warning.
PlayerDefence* DefenceOfSeat(const MultiPlayerMgr& room, int seat) {
  SyncablePlayer* s = room.GetSyncPlayer(seat);
  PlayerRootScript* p = s ? s->controller.get() : nullptr;
  if (!p || !p->playerDefence) {
    rt::Debug::LogWarning(" can not find player id=" + std::to_string(seat));
    return nullptr;
  }
  return p->playerDefence.get();
}

bool KnownForceMode(int mode) {
  switch (rt::ForceMode(mode)) {
    case rt::ForceMode::Force:
    case rt::ForceMode::Impulse:
    case rt::ForceMode::VelocityChange:
    case rt::ForceMode::Acceleration: return true;
  }
  return false;
}

}  // namespace

void MultiPlayerMgr::MsgLoop() {
  if (!BattleServer::IsNetwork()) return;
  BattleServer* server = BattleServer::ins();
  if (!server) return;
  while (std::shared_ptr<MsgStream> msg = server->PickOneMsg()) {
    MsgStream& m = *msg;
    switch (m.Type()) {
      case MsgType::PLAYER_TAKE_DAMAGE: {
        SyncablePlayer* s = GetSyncPlayer(m.Int());
        if (!s) break;
        const int attacker = m.Int();
        const int newHp = m.Int();
        const int damage = m.Int();
        s->SyncPlayerTakeDamage(attacker, newHp, damage);
        break;
      }
      case MsgType::PLAYER_ADD_FORCE: {
        SyncablePlayer* s = GetSyncPlayer(m.Int());
        if (!s) break;
        const int index = m.Int();
        const rt::Vector3 force = m.Vector3();
        const int mode = m.Byte();
        if (KnownForceMode(mode)) s->SyncPlayerAddForce(index, force, rt::ForceMode(mode));
        break;
      }
      case MsgType::PLAYER_CHANGE_TO_BOSS:
        if (SyncablePlayer* s = GetSyncPlayer(m.Int())) s->SyncChangeToBoss();
        break;
      case MsgType::PLAYER_CHANGE_TO_BOSS_NORMAL:
        if (SyncablePlayer* s = GetSyncPlayer(m.Int())) s->SyncChangeToBossNormal();
        break;
      case MsgType::GAME_PLAYER_BLOCK_TAKE_DAMAGE:
        if (PlayerDefence* d = DefenceOfSeat(*this, m.Byte())) d->SyncTakeDamageNet(m.Byte());
        break;
      case MsgType::GAME_PLAYER_START_BLOCK:
        if (PlayerDefence* d = DefenceOfSeat(*this, m.Byte())) d->SyncStartBlock();
        break;
      case MsgType::GAME_PLAYER_BLOCK_TIMEOUT:
        if (PlayerDefence* d = DefenceOfSeat(*this, m.Byte())) d->SyncBlockTimeOut();
        break;
      case MsgType::GAME_3V1BOSS_MAXHEALTH:
        if (GameMgr* mgr = GameMgr::ins()) {
          for (const auto& ref : mgr->characterAllList) {
            PlayerRootScript* p = ref.get();
            if (!p || !p->flyAble) continue;
            const float full = m.Float();
            // Hit points from a peer: a non-finite or negative value is dropped.
            if (p->health && std::isfinite(full) && full >= 0) p->health->fullHp = full;
          }
        }
        break;
      default:
        // The other messages are applied by their own handlers as those arrive.
        break;
    }
    msg->Dispose();
  }
}
