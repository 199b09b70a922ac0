// The game manager's weapon spawns.
#include <string>

#include "app/resources/old_res_loader.h"
#include "app/resources/weapons_loader.h"
#include "app/scene/destroy_when_scene_changed.h"
#include "combat/effects/destroy_after_time.h"
#include "combat/weapons/weapon_armer.h"
#include "foundation/config/config_loader.h"
#include "foundation/config/config_tables.h"
#include "foundation/util/extension.h"
#include "game/core/game_mgr.h"
#include "game/core/game_selector.h"
#include "net/battle/multi_player_mgr.h"
#include "net/battle/syncable_map_object.h"
#include "net/battle/syncable_object.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/rigidbody.h"

// The pickup can go in three ways: by its scene-change marker, by its timer, or through
// ClearSpawnWeapons, which finds it in mSpawnWeapons. Null when no pickup could be made, and
// nothing is recorded then.
rt::GameObject* GameMgr::SpawnWeapon(int weaponIndex, int spawnId, rt::Vector3 spawnPosition) {
  rt::GameObject* go = WeaponArmer::SpawnPickup(weaponIndex, spawnId);
  if (!go) return nullptr;
  Extension::FetchComponent<DestroyWhenSceneChanged>(go);
  DestroyAfterTime::Set(go, GetWeaponClearTime());
  go->transform()->SetPosition(spawnPosition);
  mSpawnWeapons.emplace_back(go);
  return go;
}

// The guide mode decides first, then the map mode, then the battle mode. Team2V2 on a Parkour map
// therefore gets the parkour time, and the team time only on a Normal map. Without a configuration
// the result is 9.
float GameMgr::GetWeaponClearTime() const {
  ConfigLoader* loader = ConfigLoader::ins();
  auto* g = loader ? loader->GetConfig<ConfigGeneral>() : nullptr;
  if (!g) return 9;
  if (mode == BattleMode::Guide) return g->GuideModeWeaponClearTime;
  switch (GameSelector::map_game_mode) {
    case MapGameMode::Parkour:
      return g->ParkourModeWeaponClearTime;
    case MapGameMode::Share:
    case MapGameMode::Creation:
      return g->NormalModeWeaponClearTime;
    case MapGameMode::Normal:
      break;
  }
  switch (mode) {
    case BattleMode::Team2V2:
      return g->TeamModeWeaponClearTime;
    case BattleMode::T1WildMelee:
      return g->WildMeleeModeWeaponClearTime;
    case BattleMode::T1PK:
      return g->MeleePKModeWeaponClearTime;
    default:
      return g->NormalModeWeaponClearTime;
  }
}

namespace {
void DestroyAll(std::vector<rt::Ref<rt::GameObject>>& list) {
  // Objects already destroyed by their timer give null here and are skipped; clearing the list
  // drops their entries as well.
  for (auto& w : list)
    if (rt::GameObject* go = w.get()) rt::Object::Destroy(go);
  list.clear();
}
}  // namespace

void GameMgr::ClearSpawnWeapons() { DestroyAll(mSpawnWeapons); }

void GameMgr::ClearSpawnObjects() { DestroyAll(mSpawnObjects); }

// asset_id selects the prefab and becomes the object's name, while id is what a synced component
// is registered under. `rotation` is a facing direction, not a set of angles.
rt::GameObject* GameMgr::SpawnObject(int id, int asset_id, rt::Vector3 position, rt::Vector3 rotation) {
  OldResLoader* loader = OldResLoader::ins();
  rt::Prefab* tpl = loader ? loader->Load("Prefabs/Game/MiscStuff/SpawnObjects/" + std::to_string(asset_id)) : nullptr;
  if (!tpl) {
    rt::Debug::LogError("can not find asset_id=" + std::to_string(asset_id) + " id=" + std::to_string(id));
    return nullptr;
  }
  rt::GameObject* go = rt::Object::Instantiate(tpl, nullptr, false);
  if (!go) return nullptr;
  go->SetActive(true);
  go->SetName(std::to_string(asset_id));
  go->transform()->SetPosition(position);
  // A zero vector has no direction to look along, so the prefab's own rotation stays.
  if (rotation != rt::Vector3::zero)
    go->transform()->SetRotation(rt::Quaternion::LookRotation(rotation, rt::Vector3::up));
  Extension::FetchComponent<DestroyWhenSceneChanged>(go);
  DestroyAfterTime::Set(go, 240);
  // Only objects the room did not take are listed, so ClearSpawnObjects leaves the synced ones
  // alone.
  if (!CheckSpawnObjectSyncable(go, id)) mSpawnObjects.emplace_back(go);
  return go;
}

// True when the room has taken the object. SyncableObject is tried first, so an object with both
// components is registered once, and the id is set before the room receives it. Without a room the
// result is false and the object counts as local.
bool GameMgr::CheckSpawnObjectSyncable(rt::GameObject* ret, int id) {
  MultiPlayerMgr* room = MultiPlayerMgr::ins();
  if (!room || !ret) return false;
  if (auto* synced = Extension::GetComponentFully<SyncableObject>(ret)) {
    synced->id = id;
    room->AddSyncObject(synced, false);
    return true;
  }
  if (auto* synced = Extension::GetComponentFully<SyncableMapObject>(ret)) {
    synced->id = id;
    room->AddSyncMapObject(synced);
    return true;
  }
  return false;
}
