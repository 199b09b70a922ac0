#include "app/scene/scene_first_scene_ins.h"

#include "foundation/config/static_data.h"
#include "runtime/engine/statics.h"

RT_STATIC_RESET(SceneFirstSceneIns, { SceneFirstSceneIns::robotNames.reset(); });

namespace {
[[maybe_unused]] const bool kInstalled =
    (StaticData::hooks.robotNames = []() -> const std::vector<std::string>* { return SceneFirstSceneIns::robotNames.get(); },
     true);
}  // namespace
