#include "editor/core/map_object_root.h"

#include "runtime/engine/game_object.h"
#include "runtime/engine/type_registry.h"

void MapObjectRoot::RecyleClickEffect(rt::GameObject* obj) {
  if (obj) _cachedEffects.emplace_back(obj);
}

RT_TYPE(MapObjectRoot, rt::ScriptBehaviour) { t.Method("RecyleClickEffect", &MapObjectRoot::RecyleClickEffect); }
