#include "editor/core/map_editor_stroage_data.h"

#include "runtime/engine/statics.h"

RT_STATIC_RESET(MapEditorStroageData, {
  MapEditorStroageData::current_map_name.clear();
  MapEditorStroageData::current_map_brief.clear();
  MapEditorStroageData::ResetEdgeBox();
});
