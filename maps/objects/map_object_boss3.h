#pragma once
// The third boss: a large synced level object that every player fights together. The host picks
// its attacks (never the same twice in a row) and paces them through commands; hit points come
// from the host through the object health messages; every client plays the animations, spawns the
// attack objects and reacts to its death, whose killer wins the level.
#include <cstdint>

#include "net/battle/syncable_map_object.h"
#include "runtime/engine/fwd.h"

class Boss3DamageParticle;
class Boss3DieParticle;
class Boss3Head;
class Boss3RayLines;

class MapObjectBoss3 : public SyncableMapObject {
 public:
  enum class Status : int32_t { Idle = 0, RayLine = 1, Boom = 2, Sweep = 3 };
  static constexpr const char* kBoomTemplate = "Prefabs/Game/Boss/Boss3/BoomRoot";
  static constexpr const char* kSweepTemplate = "Prefabs/Game/Boss/Boss3/BulletSweep";

  float time = 2;
  rt::Ref<rt::Animator> ani;
  rt::Ref<Boss3Head> head;
  static MapObjectBoss3* ins() { return ins_.get(); }
  Status status = Status::Idle;
  rt::Ref<rt::GameObject> cameras_tmp;
  static inline rt::Ref<rt::GameObject> cameras_pre;
  float time_tick = 0;
  int32_t last_status = 1;
  bool hasSend = false;
  bool hasAddTeam = false;
  rt::Ref<Boss3RayLines> lines;
  bool hasSpawnBoom = false;
  float sinceIdle = 0;
  int32_t times_sweep = 0;
  bool hasDie = false;
  rt::Ref<Boss3DamageParticle> damagePart;
  rt::Ref<Boss3DieParticle> diePart;

  // A received maximum: only the maximum changes, and the scripts are told again.
  void SyncBossMaxHP(int32_t maxhealth);
  void SendBossMaxHP();
  void PlayAnimation(Status s);
  void ChangeStateTo(Status s);
  void ResetAll();
  void SpawnBoom();
  void SpawnSweep();
  void OpenTmpCamera();
  void CloseTmpCamera();
  void AddTeam();
  void RemoveTeam();

  void OnSyncMapCustomCmd(int32_t cmd) override;
  void TakeDamaged(int64_t uuid) override;
  void Die(int64_t uuid) override;
  void OnUpdate() override;
  void OnStart() override;
  void OnAwake() override;
  void OnDestroy() override;

 private:
  void FireInit();
  void Spawn(const char* name);
  static inline rt::Ref<MapObjectBoss3> ins_;
  friend struct MapObjectBoss3Reset;
};
