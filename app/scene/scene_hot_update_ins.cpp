/*
 * Makes the component and its static instance accessor known to the type registry.
 */
#include "app/scene/scene_hot_update_ins.h"

#include "runtime/engine/type_registry.h"

RT_TYPE(SceneHotUpdateIns, rt::ScriptBehaviour) {
  t.StaticProperty("ins", [] { return SceneHotUpdateIns::ins(); });
}
