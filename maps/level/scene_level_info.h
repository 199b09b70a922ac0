#pragma once
// The level information on the root of every level scene, and the list of every level information
// in creation order, whose last entry is the newest level. (This holds the list; the level's own
// description, freezing and weapon points complete it with the level loading.)
#include <vector>

#include "game/core/battle_types.h"
#include "runtime/engine/component.h"

class SceneLevelInfo : public rt::MonoBehaviour {
 public:
  // Every level information in the order of creation; entries of destroyed levels test as none.
  static inline std::vector<rt::Ref<SceneLevelInfo>> GlobalMapInfoList;

  // The last entry, or null when the list is empty (it may name a level that no longer exists).
  static SceneLevelInfo* GetLatestMapInfo();
  // The entry before the last, or null with fewer than two entries.
  static SceneLevelInfo* GetOldMapInfo();
  static void ClearMapInfos() { GlobalMapInfoList.clear(); }
  // With two or more entries: looks at the entries before the last from the first on, drops dead
  // ones on the way and removes `map`. The last entry is never removed.
  static void RemoveMapInfo(SceneLevelInfo* map);

  MapGameMode mode = MapGameMode::Normal;

  void Awake() override;
  void OnDestroy() override;
};
