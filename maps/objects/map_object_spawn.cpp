/*
 * Turns a command index into a configured copy of a map object template, and lets a timed variant
 * issue those commands from the host. OnSyncMapCustomCmd plays the effect and sound, instantiates
 * the template, numbers and registers its synced parts, attaches a boundary watcher and finally
 * pushes the rigid bodies. The ids come from a counter on the map root, so the order of commands
 * and of components must match between clients. In the timed variant, Begin opens the gate that
 * OnUpdate checks before sending.
 */
#include "maps/objects/map_object_spawn.h"

#include "app/resources/map_loader.h"
#include "characters/body/player_root_script.h"
#include "foundation/config/settings.h"
#include "maps/level/auto_destroy_map_object_spawn.h"
#include "maps/level/map_scene_root.h"
#include "maps/objects/map_object_move.h"
#include "net/battle/battle_server.h"
#include "net/battle/multi_player_mgr.h"
#include "net/battle/syncable_object.h"
#include "runtime/audio/audio.h"
#include "runtime/engine/coroutine.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/template.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/rigidbody.h"

RT_TYPE(SpawnObjectType) { RT_ENUM_VALUES(t, SpawnObjectType, MapObject); }
RT_TYPE(SpawnData) {
  t.Field("eSpawnObjectType", &SpawnData::eSpawnObjectType);
  t.Field("themeID", &SpawnData::themeID);
  t.Field("templateID", &SpawnData::templateID);
  t.Field("spawnTransform", &SpawnData::spawnTransform);
  t.Field("spawnEffectTemplate", &SpawnData::spawnEffectTemplate);
  t.Field("spawnEffectAudioClip", &SpawnData::spawnEffectAudioClip);
  t.Field("spawnIntervalTime", &SpawnData::spawnIntervalTime);
  t.Field("spawnForce", &SpawnData::spawnForce);
  t.Field("isExplosionForce", &SpawnData::isExplosionForce);
  t.Field("forceVector3", &SpawnData::forceVector3);
  t.Field("eForceMode", &SpawnData::eForceMode);
  t.Field("dynamicModifyModuleType", &SpawnData::dynamicModifyModuleType);
  t.Field("speedOfMapObjectMove", &SpawnData::speedOfMapObjectMove);
}
RT_TYPE(MapObjectSpawn, SyncableMapObject) {
  using S = MapObjectSpawn;
  t.Field("isLoop", &S::isLoop);
  t.Field("mSpawnDatas", &S::mSpawnDatas);
  t.Field("detectDestroyIntervalTime", &S::detectDestroyIntervalTime);
  t.Field("determineBoundaryValues", &S::determineBoundaryValues);
  t.Field("currentSpawnMarkTime", &S::currentSpawnMarkTime);
  t.Field("currentSpawnIndex", &S::currentSpawnIndex);
}
RT_TYPE(MapObjectSpawnByTime, MapObjectSpawn) {
  t.Field("startTime", &MapObjectSpawnByTime::startTime);
  t.Field("isCanUpdate", &MapObjectSpawnByTime::isCanUpdate);
}

MapSceneRoot* MapObjectSpawn::GetMaps() {
  // The root is looked up again whenever the stored reference is empty, so a failed search is
  // retried at the next call.
  if (!mMaps) mMaps = transform()->root()->gameObject()->GetComponent<MapSceneRoot>();
  return mMaps.get();
}

void MapObjectSpawn::OnStart() { mSyncMapObjectType = int32_t(SyncMapObjectType::Cmd); }

void MapObjectSpawn::OnSyncMapCustomCmd(int32_t k) {
  // Cleared before any check, so a rejected index or a template that fails to load leaves null
  // rather than the previous copy.
  lastSpawned_ = nullptr;
  if (k < 0 || size_t(k) >= mSpawnDatas.size()) return;
  currentSpawnIndex = k;
  const SpawnData& entry = mSpawnDatas[size_t(k)];
  rt::Transform* at = entry.spawnTransform.get();
  const rt::Vector3 where = at ? at->position() : transform()->position();

  // Effect and sound come before the template lookup, so they play even if no object can be made.
  if (rt::Prefab* effect = entry.spawnEffectTemplate.get()) effect->Instantiate(where, rt::Quaternion::identity);
  if (rt::AudioClip* clip = entry.spawnEffectAudioClip.get())
    if (PlayerRootScript* self = PlayerRootScript::self())
      if (rt::AudioSource* source = self->audioSource.get()) source->PlayOneShot(clip, Settings::EffectVolume());

  if (entry.eSpawnObjectType != SpawnObjectType::MapObject) return;
  MapLoader* loader = MapLoader::ins();
  rt::Prefab* tpl = loader ? loader->LoadMapObjectV1(entry.themeID, entry.templateID) : nullptr;
  if (!tpl) return;
  rt::GameObject* copy = tpl->Instantiate(transform()->parent());
  if (!copy) return;
  rt::Transform* t = copy->transform();
  // Position is set in world space, but rotation and scale are copied as local values. The copy
  // sits under the spawner's parent, so they match the marker's look only if the marker's own
  // parent has an equivalent rotation and scale. Without a marker the template keeps its own.
  t->SetPosition(where);
  if (at) {
    t->SetLocalEulerAngles(at->localEulerAngles());
    t->SetLocalScale(at->localScale());
  }
  lastSpawned_ = copy;

  // Numbered in component order, on every client alike.
  MapSceneRoot* maps = GetMaps();
  MultiPlayerMgr* room = MultiPlayerMgr::ins();
  std::vector<SyncableObject*> objects = copy->GetComponentsInChildren<SyncableObject>();
  std::vector<SyncableMapObject*> mapObjects = copy->GetComponentsInChildren<SyncableMapObject>();
  // Both loops draw on the same counter, plain synced objects first. With the counter at 10, two
  // of them and one map object get 11, 12 and 13. Swapping the loops on one client would make its
  // ids disagree with the others.
  for (SyncableObject* o : objects) {
    if (maps) o->id = ++maps->id;
    o->SetEnabled(true);
    if (room) room->AddSyncObject(o, false);
  }
  for (SyncableMapObject* o : mapObjects) {
    if (maps) o->id = ++maps->id;
    o->IsActive = true;
    if (room) room->AddSyncMapObject(o);
    if (entry.dynamicModifyModuleType == 1)
      if (auto* mover = dynamic_cast<MapObjectMove*>(o)) {
        // The one configured value goes to the field that suits the mover's mode: speed for logic
        // movement, force for physics.
        if (mover->isLogicOrPhysics)
          mover->speed = entry.speedOfMapObjectMove;
        else
          mover->force = entry.speedOfMapObjectMove;
      }
  }
  // The watcher receives the same two lists that were just registered, along with the spawner's
  // interval and boundary values.
  copy->AddComponent<AutoDestroyMapObjectSpawn>()->Initialize(detectDestroyIntervalTime, determineBoundaryValues,
                                                              objects, mapObjects);

  if (!(entry.spawnForce > 0.01f)) return;
  // Pushes each body in the copy, children included. With the default data the plain branch gives
  // (0, 0, 1) x 100 as a velocity change, which does not depend on mass.
  for (rt::Rigidbody* body : copy->GetComponentsInChildren<rt::Rigidbody>()) {
    if (entry.isExplosionForce)
      body->AddExplosionForce(entry.spawnForce, entry.forceVector3, 1, 0, entry.eForceMode);
    else
      body->AddForce(entry.forceVector3 * entry.spawnForce, entry.eForceMode);
  }
}

// ---- on a timetable ----

void MapObjectSpawnByTime::OnStart() {
  // The base call sets the command sync flag that the timed sends rely on.
  MapObjectSpawn::OnStart();
  StartRoutine(Begin());
}

rt::Routine MapObjectSpawnByTime::Begin() {
  co_await rt::WaitForSeconds(startTime);
  isCanUpdate = true;
  // The first entry's interval counts from here, not from the start of the level: with startTime 4
  // and an interval of 3, the first spawn comes just after 7 seconds.
  currentSpawnMarkTime = rt::Time::time();
}

void MapObjectSpawnByTime::OnUpdate() {
  if (!BattleServer::IsHost() || !isCanUpdate) return;
  const int32_t count = int32_t(mSpawnDatas.size());
  // A list that does not loop ends here: after its last entry the index stays equal to count.
  if (currentSpawnIndex < 0 || currentSpawnIndex >= count) return;
  const float now = rt::Time::time();
  if (!(now > currentSpawnMarkTime + mSpawnDatas[size_t(currentSpawnIndex)].spawnIntervalTime)) return;
  currentSpawnMarkTime = now;
  // The handler writes the sent index into currentSpawnIndex, so the step to the next entry has to
  // follow the send. With three looping entries the sequence is 0, 1, 2, 0.
  SendMapCustomCmd(currentSpawnIndex);
  currentSpawnIndex += 1;
  if (currentSpawnIndex >= count && isLoop) currentSpawnIndex = 0;
}
