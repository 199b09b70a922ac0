#include "app/scene/scene_first_scene_ins.h"

#include "runtime/engine/statics.h"

RT_STATIC_RESET(SceneFirstSceneIns, { SceneFirstSceneIns::robotNames.reset(); });
