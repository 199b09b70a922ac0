#include "editor/core/map_editor_mgr.h"

#include "editor/core/map_editor_config.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"

RT_STATIC_RESET(MapEditorConfig, {
  MapEditorConfig::CurrentSelectTheme = 1;
  MapEditorConfig::CurrentMapGameMode = MapGameMode::Normal;
});

namespace {
bool ListHas(const std::string& list, const std::string& item) {
  size_t start = 0;
  for (;;) {
    size_t comma = list.find(',', start);
    if (list.compare(start, comma == std::string::npos ? std::string::npos : comma - start, item) == 0) return true;
    if (comma == std::string::npos) return false;
    start = comma + 1;
  }
}
}  // namespace

bool MapEditorMgr::IsHasTheme(const std::string& excelTxt, int curThemeId) { return ListHas(excelTxt, std::to_string(curThemeId)); }
bool MapEditorMgr::IsHasGameMode(const std::string& excelTxt, int curGameMode) {
  return ListHas(excelTxt, std::to_string(curGameMode));
}

RT_TYPE(MapGameMode) {
  t.Value("Normal", MapGameMode::Normal);
  t.Value("Parkour", MapGameMode::Parkour);
  t.Value("Share", MapGameMode::Share);
  t.Value("Creation", MapGameMode::Creation);
}
RT_TYPE(MapEditorConfig) {
  t.StaticField("CurrentSelectTheme", &MapEditorConfig::CurrentSelectTheme);
  t.StaticField("CurrentMapGameMode", &MapEditorConfig::CurrentMapGameMode);
}
