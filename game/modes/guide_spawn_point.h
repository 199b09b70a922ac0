#pragma once
// A weapon spawn point of the tutorial: while shown it hands out the weapons of its list in turn,
// the first at once, then one every `spawnInterval` seconds; each vanishes after `removeTime`.
#include <vector>

#include "game/modes/guide_id_table.h"
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"

class GuideSpawnPoint : public rt::ScriptBehaviour {
 public:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  static GuideSpawnPoint* GetSpawnPoint(int id) { return points.Get(id); }
  // A hidden point does no per-frame work, so it spawns nothing; its countdown keeps its value.
  static void EnablePoint(int id);
  static void DisablePoint(int id);
  // One weapon by 1-based id at the point, or null.
  rt::GameObject* OnSpawnWeapon(int weaponId);

  int32_t pointId = 0;
  float spawnInterval = 10;
  float removeTime = 9;
  // 0-based weapon table indices.
  std::vector<int32_t> spawnWeapons;
  bool enableOnStart = false;
  int32_t curSpawnIndex = 0;
  float curSpawnCd = 0;

  static inline GuideIdTable<GuideSpawnPoint> points;
};
