#include "maps/level/scene_level_info.h"

#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"

RT_STATIC_RESET(SceneLevelInfo, { SceneLevelInfo::GlobalMapInfoList.clear(); });

RT_TYPE(SceneLevelInfo, rt::MonoBehaviour) { t.Field("mode", &SceneLevelInfo::mode); }

SceneLevelInfo* SceneLevelInfo::GetLatestMapInfo() {
  return GlobalMapInfoList.empty() ? nullptr : GlobalMapInfoList.back().get();
}

SceneLevelInfo* SceneLevelInfo::GetOldMapInfo() {
  return GlobalMapInfoList.size() < 2 ? nullptr : GlobalMapInfoList[GlobalMapInfoList.size() - 2].get();
}

void SceneLevelInfo::RemoveMapInfo(SceneLevelInfo* map) {
  if (GlobalMapInfoList.size() < 2) return;
  for (size_t i = 0; i + 1 < GlobalMapInfoList.size();) {
    SceneLevelInfo* entry = GlobalMapInfoList[i].get();
    if (!entry || entry == map) {
      GlobalMapInfoList.erase(GlobalMapInfoList.begin() + std::ptrdiff_t(i));
      if (entry) return;
      continue;
    }
    ++i;
  }
}

void SceneLevelInfo::Awake() { GlobalMapInfoList.emplace_back(this); }

void SceneLevelInfo::OnDestroy() { RemoveMapInfo(this); }
