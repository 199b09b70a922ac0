/*
 * Chooses the interface language when the component awakes and, for any local language other than
 * 0, loads a list of names from a text asset. The list sits in a static shared pointer that
 * outlives the component, until the static reset drops it. Other code can read it through the hook
 * installed in StaticData.
 */
#include "app/scene/scene_first_scene_ins.h"

#include "foundation/config/dev_config.h"
#include "foundation/config/static_data.h"
#include "runtime/assets/resources.h"
#include "runtime/assets/text_asset.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"
#include "runtime/ui/localization.h"

RT_STATIC_RESET(SceneFirstSceneIns, { SceneFirstSceneIns::robotNames.reset(); });

namespace {
// Initialising this constant is what assigns the hook; the comma expression then yields true. The
// hook looks at robotNames on each call, so it returns null before a load and after a reset.
[[maybe_unused]] const bool kInstalled = (
    StaticData::hooks.robotNames = []() -> const std::vector<std::string>* {
      return SceneFirstSceneIns::robotNames.get();
    },
    true);
}  // namespace

void SceneFirstSceneIns::Awake() {
  ins_ = this;
  size_t count = 0;
  if (DevConfig::LocalLanguage() == 0) {
    rt::Localization::SetCurrentLanguageCode("zh-CN");
  } else {
    rt::Localization::SetCurrentLanguageCode("en");
    auto names = std::make_shared<std::vector<std::string>>();
    if (auto* text = rt::Resources::Load<rt::TextAsset>("RobotConfig/robot_en")) {
      // Lines end in "\n" or "\r\n"; blank ones are no names.
      const std::string_view all = text->text();
      // "Tom\r\nAnn" gives "Tom" from 0 to 3, an empty piece at 4 that is skipped, then "Ann" from
      // 5. Every pass moves at beyond end, so the loop stops.
      size_t at = 0;
      while (at <= all.size()) {
        size_t end = all.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = all.size();
        if (end > at) names->emplace_back(all.substr(at, end - at));
        at = end + 1;
      }
      // The names are already copied into strings; the view points into the asset and must not be
      // used after this.
      rt::Resources::UnloadAsset(text);
    } else {
      rt::Debug::LogWarning("robotNames: no built-in text RobotConfig/robot_en");
    }
    count = names->size();
    // Published even when the asset was missing, so readers then get an empty list, not null.
    robotNames = std::move(names);
  }
  rt::Debug::Log("robotNames  count:" + std::to_string(count));
}

void SceneFirstSceneIns::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
}

RT_TYPE(SceneFirstSceneIns, rt::ScriptBehaviour) {
  t.StaticProperty("ins", [] { return SceneFirstSceneIns::ins(); });
}
