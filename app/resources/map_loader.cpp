#include "app/resources/map_loader.h"

#include "foundation/config/game_config.h"
#include "maps/serializable/serializable.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"
#include "runtime/render/texture.h"

struct MapLoaderReset {
  static void Run() { MapLoader::ins_.reset(); }
};
RT_STATIC_RESET(MapLoader, { MapLoaderReset::Run(); });
RT_TYPE(MapLoader, rt::ScriptBehaviour) {}

namespace {
constexpr const char* kBundle = "Prefabs";
}

void MapLoader::Awake() { ins_ = this; }

void MapLoader::Destroy() {
  if (ins_.get() == this) ins_.reset();
  ResourceLoaderBase::Destroy();
}

rt::Prefab* MapLoader::LoadMapObjectById(int id) {
  auto row = GameConfig::instance()->GetComponentConfig(id);
  if (!row) {
    rt::Debug::LogError("组件表没有找到对应的配置: " + std::to_string(id));
    return nullptr;
  }
  // Table rows come from scripts: a name that would leave the template folder is refused.
  if (row->prefab_name.empty() || !Serializable::IsSafePieceName(row->prefab_name)) {
    rt::Debug::LogError("component " + std::to_string(id) + ": refused template name '" + row->prefab_name + "'");
    return nullptr;
  }
  return Load<rt::Prefab>(kBundle, "Prefabs/MapObject/" + row->prefab_name + ".prefab");
}

namespace {
// Themes whose pieces, pictures and effects were never packed as files of their own.
bool BuiltInTheme(int theme) { return (theme >= 1 && theme <= 3) || theme == 8; }
}  // namespace

rt::Texture2D* MapLoader::LoadEdotorImageThemeBgV1(int theme) {
  if (BuiltInTheme(theme)) return nullptr;
  return Load<rt::Texture2D>("Image", "Image/theme_bg/" + std::to_string(theme) + ".jpg", true);
}

rt::Prefab* MapLoader::LoadBgEffectV1(int theme) {
  if (BuiltInTheme(theme)) return nullptr;
  const std::string t = std::to_string(theme);
  return Load<rt::Prefab>(kBundle, "Prefabs/MapBackgroundEffect/" + t + "/MapBg_Effects_" + t + ".prefab", true);
}

rt::Prefab* MapLoader::LoadMapObjectV1(int theme, const std::string& id) {
  if (BuiltInTheme(theme)) return nullptr;
  if (!Serializable::IsSafePieceName(id)) return nullptr;
  return Load<rt::Prefab>(kBundle, "Prefabs/MapObject/" + std::to_string(theme) + "/" + id + ".prefab", true);
}
