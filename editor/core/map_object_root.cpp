#include "editor/core/map_object_root.h"

#include "editor/core/map_editor_stroage_data.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"

RT_STATIC_RESET(MapObjectRoot, {
  MapObjectRoot::data.reset();
  MapObjectRoot::json.clear();
  MapObjectRoot::record_json.clear();
});

void MapObjectRoot::RecyleClickEffect(rt::GameObject* obj) {
  if (obj) _cachedEffects.emplace_back(obj);
}

RT_TYPE(MapObjectRoot, rt::ScriptBehaviour) { t.Method("RecyleClickEffect", &MapObjectRoot::RecyleClickEffect); }
