#pragma once
// The room client of a battle scene: the registry of synced players by seat, the spawn-id counter
// and the weapon spawns of characters.
#include <cstdint>
#include <map>

#include "game/core/battle_types.h"
#include "runtime/engine/component.h"

namespace rt {
class GameObject;
}
class SyncablePlayer;

class MultiPlayerMgr : public rt::MonoBehaviour {
 public:
  static MultiPlayerMgr* ins() { return ins_.get(); }
  void Awake() override;
  void OnDestroy() override;

  // Adds under the player's seat unless that seat is taken.
  void AddSyncPlayer(SyncablePlayer* p);
  void RemoveSyncPlayer(SyncablePlayer* p);
  bool HasSyncPlayer(SyncablePlayer* p) const;
  // The synced player of that seat, or null.
  SyncablePlayer* GetSyncPlayer(int seat) const;

  // The next local object id: the counter plus 1, kept.
  int32_t AutoGenSpawnIdBaseOnThisMap() { return ++_AutoGenSpawnIdBaseOnThisMap; }
  // The game manager spawns weapon `weaponIndex` (counted from 1) with `spawnId` at the origin; null
  // without a game manager.
  rt::GameObject* OnSpawnWeapon(int weaponIndex, int spawnId);

  // A level request to the server; nothing while the game manager's kills are locked.
  void SendChangeMap(const LoadMapInfo& info);
  // Networked only: custom load_scene_level {int32 map, int32 king seat, int64 custom map id}.
  void SendLoadSceneLevel(const LoadMapInfo& info);

  // Takes every received battle message and hands its fields to the addressed object.
  void MsgLoop();
  void Update() override;

  // The local player's seat, numbered from 1; 0 until the room tells it.
  int32_t self_id_in_room = 0;
  rt::Ref<rt::GameObject> LocalPlayer;
  rt::Ref<SyncablePlayer> LocalPlayerSync;
  std::map<int, rt::Ref<SyncablePlayer>> mSyncPlayers;
  // The last level request sent.
  LoadMapInfo lastLoadMapInfo;
  // The last spawn id handed out.
  int32_t _AutoGenSpawnIdBaseOnThisMap = 30;

  static inline rt::Ref<MultiPlayerMgr> ins_;
};
