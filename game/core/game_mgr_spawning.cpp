// The game manager's weapon spawns.
#include <string>

#include "app/resources/weapons_loader.h"
#include "combat/effects/destroy_after_time.h"
#include "combat/weapons/weapon_armer.h"
#include "foundation/config/config_loader.h"
#include "foundation/config/config_tables.h"
#include "game/core/game_mgr.h"
#include "game/core/game_selector.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/rigidbody.h"

rt::GameObject* GameMgr::SpawnWeapon(int weaponIndex, int spawnId, rt::Vector3 spawnPosition) {
  if (weaponIndex <= 0) return nullptr;
  WeaponsLoader* loader = WeaponsLoader::ins();
  rt::Prefab* tpl = loader ? loader->LoadSpawn(weaponIndex - 1) : nullptr;
  if (!tpl) {
    rt::Debug::LogError("Can not find weapon index =" + std::to_string(weaponIndex));
    return nullptr;
  }
  rt::GameObject* go = rt::Object::Instantiate(tpl, nullptr, false);
  if (!go) return nullptr;
  go->SetLayer(WeaponArmer::kWeaponLayer);
  go->SetActive(true);
  auto* life = go->GetComponent<DestroyAfterTime>();
  if (!life) life = go->AddComponent<DestroyAfterTime>();
  life->time = GetWeaponClearTime();
  if (auto* armer = go->GetComponent<WeaponArmer>()) armer->Init(spawnId, weaponIndex);
  if (auto* body = go->GetComponent<rt::Rigidbody>()) body->SetIsKinematic(false);
  go->transform()->SetPosition(spawnPosition);
  mSpawnWeapons.emplace_back(go);
  return go;
}

float GameMgr::GetWeaponClearTime() const {
  ConfigLoader* loader = ConfigLoader::ins();
  auto* g = loader ? loader->GetConfig<ConfigGeneral>() : nullptr;
  if (!g) return 9;
  if (mode == BattleMode::Guide) return g->GuideModeWeaponClearTime;
  switch (GameSelector::map_game_mode) {
    case MapGameMode::Parkour: return g->ParkourModeWeaponClearTime;
    case MapGameMode::Share:
    case MapGameMode::Creation: return g->NormalModeWeaponClearTime;
    case MapGameMode::Normal: break;
  }
  switch (mode) {
    case BattleMode::Team2V2: return g->TeamModeWeaponClearTime;
    case BattleMode::T1WildMelee: return g->WildMeleeModeWeaponClearTime;
    case BattleMode::T1PK: return g->MeleePKModeWeaponClearTime;
    default: return g->NormalModeWeaponClearTime;
  }
}

void GameMgr::ClearSpawnWeapons() {
  for (auto& w : mSpawnWeapons)
    if (rt::GameObject* go = w.get()) rt::Object::Destroy(go);
  mSpawnWeapons.clear();
}

void GameMgr::ClearSpawnObjects() {
  for (auto& o : mSpawnObjects)
    if (rt::GameObject* go = o.get()) rt::Object::Destroy(go);
  mSpawnObjects.clear();
}
