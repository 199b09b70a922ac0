#pragma once
// Level spawners: command k makes entry k of the list from the map object templates, under the
// spawner's parent. Every client makes the same entries in the same order and numbers their synced
// parts from the level's map root, so the ids agree without a message.
#include <cstdint>
#include <string>
#include <vector>

#include "net/battle/syncable_map_object.h"
#include "runtime/engine/fwd.h"
#include "runtime/physics/physics.h"

class MapSceneRoot;

enum class SpawnObjectType : int32_t { MapObject = 0 };

struct SpawnData {
  SpawnObjectType eSpawnObjectType = SpawnObjectType::MapObject;
  int32_t themeID = 0;
  // Id of the map object template within the theme.
  std::string templateID;
  // Where the copy goes, with which local rotation and scale.
  rt::Ref<rt::Transform> spawnTransform;
  // Shown at the spawn point.
  rt::Ref<rt::Prefab> spawnEffectTemplate;
  rt::Ref<rt::AudioClip> spawnEffectAudioClip;
  // Seconds the timed spawner waits before this entry.
  float spawnIntervalTime = 3;
  // 0.01 or less: no push.
  float spawnForce = 100;
  // True: an explosion centred at `forceVector3`; false: the force `spawnForce` x `forceVector3`.
  bool isExplosionForce = false;
  rt::Vector3 forceVector3{0, 0, 1};
  rt::ForceMode eForceMode = rt::ForceMode::VelocityChange;
  // 1: a spawned mover gets `speedOfMapObjectMove` as its speed (or force).
  int32_t dynamicModifyModuleType = 0;
  float speedOfMapObjectMove = 0;
};

class MapObjectSpawn : public SyncableMapObject {
 public:
  bool isLoop = true;
  std::vector<SpawnData> mSpawnDatas;
  // Handed to the out-of-bounds watcher of each copy.
  float detectDestroyIntervalTime = 2;
  std::vector<float> determineBoundaryValues{1.5f, 1.5f, 1.5f, 1.5f};
  // Game time of the last timed spawn.
  float currentSpawnMarkTime = 0;
  // The entry spawned last (the next one, in the timed spawner).
  int32_t currentSpawnIndex = 0;
  rt::Ref<MapSceneRoot> mMaps;

  // The map scene root on the root of the spawner's transform, found on first use.
  virtual MapSceneRoot* GetMaps();

  void OnStart() override;
  void OnSyncMapCustomCmd(int32_t cmd) override;

  // The copy made by the last command, or null.
  rt::GameObject* lastSpawned() const { return lastSpawned_.get(); }

 private:
  rt::Ref<rt::GameObject> lastSpawned_;
};

// Works through its list on a timetable: after `startTime`, entry i follows `spawnIntervalTime` of
// entry i after the previous one.
class MapObjectSpawnByTime : public MapObjectSpawn {
 public:
  float startTime = 4;
  bool isCanUpdate = false;

  void OnStart() override;
  void OnUpdate() override;

 private:
  rt::Routine Begin();
};
