/*
 * Registers each level, gathers the parts that must stand still until play starts, and switches
 * them together. Awake adds the level to the global list and runs Init at once when there is no
 * document loader; with a loader, Init has to be called once the document has filled the level,
 * because it collects only what exists at that moment. Freezing and unfreezing then walk the lists
 * Init made. Weapon waves and weapon positions read the same point list in the same order, so an
 * index means the same point in both.
 */
#include "maps/level/scene_level_info.h"

#include <algorithm>

#include "app/resources/resources_mgr.h"
#include "app/resources/weapons_loader.h"
#include "combat/weapons/weapon_armer.h"
#include "foundation/config/dev_config.h"
#include "game/core/game_mgr.h"
#include "game/core/game_selector.h"
#include "game/modes/parkour_game_mgr.h"
#include "maps/level/editor_weapon_spawn_point_tag.h"
#include "maps/level/level_markers.h"
#include "maps/level/runtime_serialize.h"
#include "maps/level/weapon_spawn_point_fixed.h"
#include "maps/objects/physical_broken_clip.h"
#include "maps/objects/snake_spawn_point.h"
#include "maps/serializable/serializable.h"
#include "net/battle/battle_server.h"
#include "net/battle/syncable_map_object.h"
#include "net/battle/syncable_object.h"
#include "runtime/engine/coroutine.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/rigidbody.h"

RT_STATIC_RESET(SceneLevelInfo, { SceneLevelInfo::GlobalMapInfoList.clear(); });

RT_TYPE(MapInfoModeSpecial_Parkour) { t.Field("RevivePoint", &MapInfoModeSpecial_Parkour::RevivePoint); }
RT_TYPE(SceneLevelInfo, rt::ScriptBehaviour) {
  t.Field("mode", &SceneLevelInfo::mode);
  t.Field("WidthHeight", &SceneLevelInfo::WidthHeight);
  t.Field("special_parkour", &SceneLevelInfo::special_parkour);
  t.Field("playerInitedPos", &SceneLevelInfo::playerInitedPos);
  t.Field("timeIntervalForSpawnId", &SceneLevelInfo::timeIntervalForSpawnId);
  t.Field("DoNotChangeRigidobies", &SceneLevelInfo::DoNotChangeRigidobies);
  t.Method("Init", &SceneLevelInfo::Init);
  t.Method("DisableCollider", &SceneLevelInfo::DisableCollider);
  t.Method("OpenPhysicsColliderEnable", &SceneLevelInfo::OpenPhysicsColliderEnable);
}

SceneLevelInfo* SceneLevelInfo::GetLatestMapInfo() {
  return GlobalMapInfoList.empty() ? nullptr : GlobalMapInfoList.back().get();
}

SceneLevelInfo* SceneLevelInfo::GetOldMapInfo() {
  return GlobalMapInfoList.size() < 2 ? nullptr : GlobalMapInfoList[GlobalMapInfoList.size() - 2].get();
}

void SceneLevelInfo::RemoveMapInfo(SceneLevelInfo* map) {
  if (GlobalMapInfoList.size() < 2) return;
  // The bound leaves out the last entry, so the newest level stays listed even when it is the one
  // asked for: with A, B, C, removing A leaves B, C, while removing C changes nothing unless dead
  // entries are dropped.
  for (size_t i = 0; i + 1 < GlobalMapInfoList.size();) {
    SceneLevelInfo* entry = GlobalMapInfoList[i].get();
    if (!entry || entry == map) {
      GlobalMapInfoList.erase(GlobalMapInfoList.begin() + std::ptrdiff_t(i));
      if (entry) return;
      // The index stays put after an erase, since the next entry has moved into this place. Only a
      // live match ends the search; dead entries are dropped and passed.
      continue;
    }
    ++i;
  }
}

namespace {

template <class T>
std::vector<rt::Ref<T>> Collect(const rt::GameObject* root, bool includeInactive) {
  std::vector<rt::Ref<T>> out;
  for (T* c : root->GetComponentsInChildren<T>(includeInactive)) out.emplace_back(c);
  return out;
}

// Document values 0 to 2 are taken as they are; others, such as -1 or 3, become Normal.
MapGameMode ModeOf(int mapInfoMode) {
  return mapInfoMode >= 0 && mapInfoMode <= 2 ? MapGameMode(mapInfoMode) : MapGameMode::Normal;
}

// Waits two frames, then preloads the editor markers' weapons, one per frame.
rt::Routine PreloadWeapons(std::vector<rt::Ref<EditorWeaponSpawnPointTag>> markers) {
  co_await rt::WaitForEndOfFrame{};
  co_await rt::WaitForEndOfFrame{};
  for (const auto& ref : markers) {
    EditorWeaponSpawnPointTag* marker = ref.get();
    if (!marker) continue;
    // Loops over a copy, because the marker can be destroyed while the routine waits between
    // frames, and its own list would go with it.
    for (int32_t index : std::vector<int32_t>(marker->weapon_ids)) {
      if (index < 0) continue;
      WeaponsLoader* loader = WeaponsLoader::ins();
      if (!loader) co_return;
      loader->PreLoadIndex(index);
      co_await rt::WaitForEndOfFrame{};
    }
  }
}

}  // namespace

void SceneLevelInfo::Awake() {
  GlobalMapInfoList.emplace_back(this);
  SerializeMapInfo = gameObject()->GetComponent<MapEditor::RuntimeSerialize>();
  // Without a loader the level's parts are already in place, so they can be collected now.
  if (!SerializeMapInfo) {
    IsMapEditorGenLevel = false;
    Init();
    return;
  }
  IsMapEditorGenLevel = true;
  CurrentSerializeMap = SerializeMapInfo->CurrentSerializeMap;
  if (CurrentSerializeMap) mode = MapGameMode(CurrentSerializeMap->MapInfoMode);
}

void SceneLevelInfo::Init() {
  rt::GameObject* root = gameObject();
  colliders = Collect<rt::BoxCollider>(root, false);
  rigidbodies = Collect<rt::Rigidbody>(root, false);
  syncobjects = Collect<SyncableObject>(root, false);
  syncMapObjects = Collect<SyncableMapObject>(root, false);
  ThisMapSpawnSnakePoints = Collect<SnakeSpawnPoint>(root, false);
  // Cleared first because the list is refilled only if a WeaponSpawn child exists; a repeated Init
  // would otherwise keep old markers.
  WeaponSpawnInfoForMapEditor.clear();
  if (rt::Transform* spawn = transform()->Find("WeaponSpawn"))
    WeaponSpawnInfoForMapEditor = Collect<EditorWeaponSpawnPointTag>(spawn->gameObject(), false);
  if (MapEditor::RuntimeSerialize* loader = SerializeMapInfo.get(); loader && loader->CurrentSerializeMap) {
    // Document and mode are set before MapSerialized is called, so the game manager finds both
    // when it looks at this level.
    CurrentSerializeMap = loader->CurrentSerializeMap;
    mode = ModeOf(CurrentSerializeMap->MapInfoMode);
    if (GameMgr* mgr = GameMgr::ins()) mgr->MapSerialized();
  }
}

void SceneLevelInfo::Start() {
  if (ParkourGameMgr* race = ParkourGameMgr::ins()) {
    if (GameSelector::map_game_mode == MapGameMode::Parkour) race->RechangeCamera();
    if (BattleServer::battlemode == BattleServer::BattleGameMode::StoryMode) race->RechangeCamera();
  }
  if (!WeaponSpawnInfoForMapEditor.empty()) StartRoutine(PreloadWeapons(WeaponSpawnInfoForMapEditor));
  // The weapon waves' list, with room for every point: made now rather than at the first wave. A
  // user map's points may come after the start: room for a few then.
  constexpr size_t kWavePointsRoom = 16;
  weaponWave_ = std::make_shared<std::vector<int32_t>>();
  // The largest of the three counts wins: 5 markers and no fixed points reserve 16, 20 markers
  // reserve 20.
  weaponWave_->reserve(
      std::max({WeaponSpawnInfoForMapEditor.size(), _WeaponSpawnPointFixed.size(), kWavePointsRoom}));
}

void SceneLevelInfo::OnDestroy() {
  RemoveMapInfo(this);
  // Low-tier devices give the level's assets back as soon as it goes.
  if (DevConfig::MemoryOrCpuUseageTypeIsTie())
    if (ResourcesMgr* resources = ResourcesMgr::ins()) resources->UnloadUnusedAssets();
}

void SceneLevelInfo::AddWeaponSpawnFixed(WeaponSpawnPointFixed* point) { _WeaponSpawnPointFixed.emplace_back(point); }

bool SceneLevelInfo::GetWeaponSpawnPoint(int idx, rt::Vector3& pos) const {
  pos = rt::Vector3::zero;
  if (idx < 0) return false;
  // One live or dead marker in the list is enough to shut out the fixed points: with 3 markers and
  // 5 fixed points, index 4 returns false.
  if (!WeaponSpawnInfoForMapEditor.empty()) {
    if (size_t(idx) >= WeaponSpawnInfoForMapEditor.size() || !WeaponSpawnInfoForMapEditor[size_t(idx)]) return false;
    pos = WeaponSpawnInfoForMapEditor[size_t(idx)]->transform()->position();
    return true;
  }
  if (size_t(idx) >= _WeaponSpawnPointFixed.size() || !_WeaponSpawnPointFixed[size_t(idx)]) return false;
  pos = _WeaponSpawnPointFixed[size_t(idx)]->transform()->position();
  return true;
}

std::shared_ptr<std::vector<int32_t>> SceneLevelInfo::GetRandomWeaponIndex() {
  const bool markers = !WeaponSpawnInfoForMapEditor.empty();
  if (!markers && _WeaponSpawnPointFixed.empty()) return nullptr;
  // Each wave reuses the last list unless a caller still holds it.
  if (!weaponWave_ || weaponWave_.use_count() > 1) weaponWave_ = std::make_shared<std::vector<int32_t>>();
  std::vector<int32_t>& out = *weaponWave_;
  out.clear();
  // A point that is gone still gets an entry, 0, so entry i keeps matching GetWeaponSpawnPoint(i).
  // A pick of 6 is stored as 7, and a pick of -1 becomes 0, which means none.
  if (markers)
    for (const auto& m : WeaponSpawnInfoForMapEditor) out.push_back(m ? m->GetNextWeaponIndex() + 1 : 0);
  else
    for (const auto& p : _WeaponSpawnPointFixed) out.push_back(p ? p->GetNextIndex() + 1 : 0);
  return weaponWave_;
}

// The state before freezing is not remembered: unfreezing makes each collected box solid and each
// collected body dynamic. A part that has to stay a trigger or kinematic needs the matching
// DontChange marker, or DoNotChangeRigidobies for all bodies of the level.
void SceneLevelInfo::SetFrozen(bool frozen) {
  for (const auto& ref : colliders) {
    rt::BoxCollider* c = ref.get();
    if (!c || c->gameObject()->GetComponent<DontChangeColliderWhenMapStart>() ||
        c->gameObject()->GetComponent<PhysicalBrokenClip>())
      continue;
    c->SetIsTrigger(frozen);
  }
  if (!DoNotChangeRigidobies) {
    for (const auto& ref : rigidbodies) {
      rt::Rigidbody* b = ref.get();
      if (!b || b->gameObject()->GetComponent<DontChangeRigidbodyWhenMapStart>() ||
          b->gameObject()->GetComponent<PhysicalBrokenClip>())
        continue;
      b->SetIsKinematic(frozen);
    }
  }
  // The DontChange markers and PhysicalBrokenClip are not looked at here: synced objects are
  // switched even where their collider or body is left alone.
  for (const auto& ref : syncobjects)
    if (SyncableObject* o = ref.get()) o->enable = !frozen;
  for (const auto& ref : syncMapObjects)
    if (SyncableMapObject* o = ref.get()) o->IsActive = !frozen;
}

void SceneLevelInfo::DisableCollider() { SetFrozen(true); }

void SceneLevelInfo::OpenPhysicsColliderEnable() {
  SetFrozen(false);
  // Searched afresh instead of taken from a list made by Init, so weapons placed since then are
  // included; inactive ones are left out. Once detached, a weapon is no longer below the level's
  // root, so it does not go when that root is destroyed, and a second call does not find it.
  for (FixedMapSpawnWeapon* w : gameObject()->GetComponentsInChildren<FixedMapSpawnWeapon>(false)) {
    w->transform()->SetParent(nullptr, true);
    w->gameObject()->SetLayer(WeaponArmer::kWeaponLayer);
  }
}
