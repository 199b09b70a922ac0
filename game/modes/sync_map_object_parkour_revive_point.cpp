/*
 * Turns a checkpoint touch on the host into a command that carries the racer's seat, then applies
 * it wherever the command is received. OnTriggerEnter filters the contact and sends the seat;
 * OnSyncMapCustomCmd looks for the racer in that seat and TakePoint stores this point's id in its
 * info. The id leads back to a point through the game manager, which is why points enrol there at
 * start and leave on destruction.
 */
#include "game/modes/sync_map_object_parkour_revive_point.h"

#include "characters/body/player_root_script.h"
#include "characters/combat/player_info.h"
#include "combat/audio/audio_mgr.h"
#include "game/core/game_mgr.h"
#include "game/core/game_sharing_data.h"
#include "game/modes/parkour_game_mgr.h"
#include "net/battle/battle_server.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/scene.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/collider.h"

RT_TYPE(SyncMapObjectParkourRevivePoint, SyncableMapObject) {}

namespace {

// The racer of `seat` takes `point` as its revive point; the local racer's markers follow.
void TakePoint(SyncMapObjectParkourRevivePoint* point, PlayerRootScript* p, int32_t seat) {
  PlayerInfo* in = p ? p->info.get() : nullptr;
  if (!in || in->id_in_room != seat) return;
  if (PlayerRootScript::IsSelf(p)) {
    GameMgr* mgr = GameMgr::ins();
    // The previous point has to be looked up before the id is overwritten below, or its marker
    // would stay lit.
    SyncMapObjectParkourRevivePoint* old =
        mgr ? mgr->GetSyncMapObjectParkourRevivePoint(in->parkour_revive_point_id) : nullptr;
    // Touching the current point again skips the hiding, so its marker stays on and the sound is
    // not repeated.
    if (old && old != point) old->SetActive(false);
    point->SetActive(true);
  }
  in->parkour_revive_point_id = point->id;
}

}  // namespace

void SyncMapObjectParkourRevivePoint::OnAwake() { mSyncMapObjectType = int32_t(SyncMapObjectType::Cmd); }

void SyncMapObjectParkourRevivePoint::OnStart() {
  if (GameMgr* mgr = GameMgr::ins()) mgr->ParkourAddRevivePoint(this);
  rt::Transform* t = transform();
  part = t->childCount() > 0 ? t->GetChild(0)->gameObject() : nullptr;
  if (rt::GameObject* marker = part.get()) marker->SetActive(false);
}

void SyncMapObjectParkourRevivePoint::OnDestroy() {
  if (GameMgr* mgr = GameMgr::ins()) mgr->ParkourRemoveRevivePoint(this);
}

void SyncMapObjectParkourRevivePoint::SetActive(bool active) {
  rt::GameObject* marker = part.get();
  if (!marker) return;
  // The marker's state is read before it changes, since only a switch from off to on may sound.
  if (active && !marker->activeSelf()) AudioMgr::PlayInGameSound(gameObject(), "game_parkour_save_point_01.wav");
  marker->SetActive(active);
}

void SyncMapObjectParkourRevivePoint::OnTriggerEnter(rt::Collider* other) {
  if (!GameSharingData::ins()->RevivePointsEnabled() || !BattleServer::IsHost() || !other) return;
  // The collider that touched may sit deep in the racer's hierarchy, while the script is looked
  // for on the root.
  PlayerRootScript* racer = other->transform()->root()->GetComponent<PlayerRootScript>();
  if (!racer || !racer->info || racer->info->isNotAlive) return;
  SendMapCustomCmd(racer->info->id_in_room);
}

void SyncMapObjectParkourRevivePoint::OnSyncMapCustomCmd(int32_t seat) {
  if (BattleServer::IsNetwork()) {
    GameMgr* mgr = GameMgr::ins();
    if (!mgr) return;
    // Taking a point changes no one's life: the living list is walked as it is.
    for (const auto& ref : mgr->characterWhoIsNotDeath) TakePoint(this, ref.get(), seat);
    return;
  }
  // Offline the racers are searched for in the scene instead of the manager's living list.
  for (PlayerRootScript* p : rt::FindObjectsOfType<PlayerRootScript>()) TakePoint(this, p, seat);
  // The story run's checkpoint keeps its clock too.
  if (BattleServer::battlemode == BattleServer::BattleGameMode::StoryMode)
    if (ParkourGameMgr* race = ParkourGameMgr::ins()) race->SetLastOfflineTime();
}
