/*
 * Makes a built level ready for play. AutoLoadSyncable numbers the level's synced parts from one
 * running counter, registers them with the room if there is one, and then sets up edge box, camera
 * and background by the map's mode. Levels with a map document also get their death zones placed
 * around the solid geometry. The level has to be complete before the call, since it takes effect
 * only once.
 */
#include "maps/level/map_scene_root.h"

#include "characters/cameras/follow.h"
#include "game/core/game_mgr.h"
#include "maps/level/scene_level_backwards_renderer.h"
#include "maps/level/scene_level_info.h"
#include "maps/level/weapon_spawn_point_fixed.h"
#include "maps/objects/physical_broken_clip.h"
#include "maps/serializable/serializable.h"
#include "net/battle/multi_player_mgr.h"
#include "net/battle/syncable_map_object.h"
#include "net/battle/syncable_object.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/camera.h"

RT_STATIC_RESET(MapSceneRoot, { MapSceneRoot::CurrentMapDynamicSpawnIdBase = 0; });
RT_TYPE(MapSceneRoot, rt::ScriptBehaviour) {
  t.Field("id", &MapSceneRoot::id);
  t.StaticField("CurrentMapDynamicSpawnIdBase", &MapSceneRoot::CurrentMapDynamicSpawnIdBase);
  t.Method("AutoLoadSyncable", &MapSceneRoot::AutoLoadSyncable);
}

void MapSceneRoot::AutoLoadSyncable(GameMgr* mgr) {
  // A second run would give new ids to objects the room already knows by their old ones.
  if (hasAuto) return;
  hasAuto = true;
  rt::GameObject* root = gameObject();
  // All four lists are taken before any id is handed out.
  auto objects = root->GetComponentsInChildren<SyncableObject>(true);
  auto mapObjects = root->GetComponentsInChildren<SyncableMapObject>(true);
  auto weapons = root->GetComponentsInChildren<FixedMapSpawnWeapon>(true);
  auto blocks = root->GetComponentsInChildren<PhysicalBrokenClip>(true);
  MultiPlayerMgr* room = MultiPlayerMgr::ins();
  // The counter runs on through all four lists: from 0, two objects and one map object get 1, 2
  // and 3. Reordering the loops would change the ids. Inactive children are included, so switching
  // one off does not shift the rest.
  for (SyncableObject* o : objects) {
    o->id = ++id;
    if (room) room->AddSyncObject(o, false);
  }
  for (SyncableMapObject* o : mapObjects) {
    o->id = ++id;
    if (room) room->AddSyncMapObject(o);
  }
  for (FixedMapSpawnWeapon* w : weapons) w->SpawnId = ++id;
  for (PhysicalBrokenClip* b : blocks) {
    b->SpawnId(++id);
    if (room) room->AddDestroyPiece(b, b->SpawnId());
  }
  // `id` is now the last number given out; if it is 40, the room's base becomes 40 +
  // kSpawnerIdRange.
  CurrentMapDynamicSpawnIdBase = id;
  // The level's spawners number on from `id`; the room's own spawns keep clear of them.
  if (room) room->_AutoGenSpawnIdBaseOnThisMap = id + MultiPlayerMgr::kSpawnerIdRange;

  SceneLevelInfo* info = root->GetComponent<SceneLevelInfo>();
  // A level without this component is numbered and nothing more.
  if (!info) return;
  info->Init();
  if (info->CurrentSerializeMap) FitDeathZones();
  const Serializable::Map* map = info->CurrentSerializeMap.get();
  // Normal clears the edge box and stops here. Parkour applies the map's box, and any other mode
  // does so only when the document has a map_expansion; both then go on to the camera.
  switch (info->mode) {
    case MapGameMode::Normal:
      if (mgr) mgr->edgebox_gaming.Reset();
      return;
    case MapGameMode::Parkour:
      if (mgr) mgr->edgebox_gaming.Apply(map);
      break;
    default:
      if (!map || !map->map_expansion) return;
      if (mgr) mgr->edgebox_gaming.Apply(map);
      break;
  }
  if (mgr) mgr->ResetCameraEdge();
  // On parkour and wide maps the background moves with the camera.
  rt::Camera* cam = rt::Camera::main();
  auto* background = root->GetComponentInChildren<SceneLevelBackwardsRenderer>(true);
  if (!cam || !background) return;
  // Switched off because Follow takes over moving the background.
  background->EnableFixedPosition = false;
  auto* follow = background->gameObject()->AddComponent<Follow>();
  follow->target = cam->transform();
  follow->SetOffset(0, 0);
  follow->ignoreRotation = false;
  if (mgr) mgr->backGround = background;
}

// Measures the geometry that stays put: triggers and colliders on non-kinematic bodies are
// skipped, and a collider without a body counts. The box starts from the first such collider, so
// the origin is not drawn in; with none, or a null root, the result is empty.
std::optional<rt::Bounds> MapSceneRoot::SolidBounds(const rt::GameObject* root, bool includeInactive) {
  std::optional<rt::Bounds> solid;
  if (!root) return solid;
  for (rt::Collider* c : root->GetComponentsInChildren<rt::Collider>(includeInactive)) {
    const rt::Rigidbody* rb = c->attachedRigidbody();
    if (c->isTrigger() || (rb && !rb->isKinematic())) continue;
    if (solid)
      solid->Encapsulate(c->bounds());
    else
      solid = c->bounds();
  }
  return solid;
}

void MapSceneRoot::FitDeathZones() {
  const std::optional<rt::Bounds> solid = SolidBounds(gameObject(), true);
  if (!solid) return;
  // Beyond each end rather than under the level: below the floor is ground to the feelers.
  constexpr float kHalfLength = 20, kBelow = 11;
  // For solids whose lowest point is y 0 and which run from z -30 to 30, the zones go to y -11 and
  // z -50 and 50. Their x is kept, and a zone that is not found is passed over.
  const float y = solid->min().y - kBelow;
  const auto place = [&](const char* name, float z) {
    if (rt::Transform* zone = transform()->Find(name)) zone->SetPosition({zone->position().x, y, z});
  };
  place("DeathZoneLow", solid->min().z - kHalfLength);
  place("DeathZoneHigh", solid->max().z + kHalfLength);
}
