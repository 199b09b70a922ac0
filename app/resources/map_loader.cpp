/*
 * Turns component ids, theme numbers and names into asset paths in the "Prefabs" and "Image"
 * bundles and loads them through the base class. Lookups by id first fetch a row of the component
 * table and build the path from its fields. Text that goes into a path is checked beforehand, and
 * a refused name gives null without reaching the loader.
 */
#include "app/resources/map_loader.h"

#include "foundation/config/game_config.h"
#include "maps/serializable/serializable.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"
#include "runtime/render/texture.h"

// A struct, because the header names it as a friend to let it reach the private ins_.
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
  // Withdraws the instance only if it is this one, so a successor that has already run Awake is
  // kept.
  if (ins_.get() == this) ins_.reset();
  ResourceLoaderBase::Destroy();
}

namespace {
// A name with folders ("Common/OneSpawnPoint"): every piece a safe piece name.
bool SafePiecePath(std::string_view path) {
  // Checks the path piece by piece: in "Common/OneSpawnPoint" the slash is at 6, so "Common" is
  // tested first, then the rest from 7 on. A leading, trailing or doubled slash yields an empty
  // piece and refuses the whole path.
  if (path.empty()) return false;
  size_t at = 0;
  for (;;) {
    const size_t slash = path.find('/', at);
    const std::string_view piece =
        path.substr(at, slash == std::string_view::npos ? std::string_view::npos : slash - at);
    if (piece.empty() || !Serializable::IsSafePieceName(piece)) return false;
    if (slash == std::string_view::npos) return true;
    at = slash + 1;
  }
}

// The component table's row of `id`, when the row is that id's.
std::shared_ptr<ComponentConfig> RowOf(int id) {
  auto row = GameConfig::instance()->GetComponentConfig(id);
  // A row carrying another id is treated as no row, so callers need just the null test.
  return row && row->id == id ? row : nullptr;
}
}  // namespace

// Unlike the other lookups by id, this one logs a missing row or a refused name. prefab_name is
// tested as one single piece here, whereas LoadEditorById tests it folder by folder.
rt::Prefab* MapLoader::LoadMapObjectById(int id) {
  auto row = RowOf(id);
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
  // Themes 1, 2, 3 and 8 return before any load is tried; theme 4 asks for "Image/theme_bg/4.jpg".
  if (BuiltInTheme(theme)) return nullptr;
  return Load<rt::Texture2D>("Image", "Image/theme_bg/" + std::to_string(theme) + ".jpg", true);
}

// The theme number names both the folder and the file: 5 gives
// "Prefabs/MapBackgroundEffect/5/MapBg_Effects_5.prefab".
rt::Prefab* MapLoader::LoadBgEffectV1(int theme) {
  if (BuiltInTheme(theme)) return nullptr;
  const std::string t = std::to_string(theme);
  return Load<rt::Prefab>(kBundle, "Prefabs/MapBackgroundEffect/" + t + "/MapBg_Effects_" + t + ".prefab", true);
}

rt::Prefab* MapLoader::LoadMapObjectV1(int theme, const std::string& id) {
  if (BuiltInTheme(theme)) return nullptr;
  // The theme is an integer and cannot alter the path's shape, so the id is the one part that
  // needs checking.
  if (!Serializable::IsSafePieceName(id)) return nullptr;
  return Load<rt::Prefab>(kBundle, "Prefabs/MapObject/" + std::to_string(theme) + "/" + id + ".prefab", true);
}

rt::Prefab* MapLoader::LoadEditorV1(int theme, const std::string& id) {
  if (BuiltInTheme(theme)) return nullptr;
  if (!Serializable::IsSafePieceName(id)) return nullptr;
  return Load<rt::Prefab>(kBundle, "Prefabs/Editor/" + std::to_string(theme) + "/" + id + ".prefab");
}

rt::Prefab* MapLoader::LoadEditorV1(const std::string& name) {
  // Names such as "Common/OneSpawnPoint" keep their folder; nothing may climb out of it.
  if (!SafePiecePath(name)) return nullptr;
  return Load<rt::Prefab>(kBundle, "Prefabs/Editor/" + name + ".prefab");
}

// No theme test applies here, as the name carries its own folders below "Prefabs/MapObject/".
rt::Prefab* MapLoader::LoadMapObjectV1(const std::string& name) {
  if (!SafePiecePath(name)) return nullptr;
  return Load<rt::Prefab>(kBundle, "Prefabs/MapObject/" + name + ".prefab");
}

rt::Texture2D* MapLoader::LoadEdotorImageThemeV1(int theme) {
  if (BuiltInTheme(theme)) return nullptr;
  return Load<rt::Texture2D>("Image", "Image/theme/" + std::to_string(theme) + ".jpg");
}

rt::Texture2D* MapLoader::LoadEdotorImageV1(int theme, const std::string& id) {
  if (BuiltInTheme(theme)) return nullptr;
  if (!Serializable::IsSafePieceName(id)) return nullptr;
  return Load<rt::Texture2D>("Image", "Image/" + std::to_string(theme) + "/" + id + ".png");
}

// Weapon pictures belong to no theme, so the name check is the sole condition before the load.
rt::Texture2D* MapLoader::LoadEdotorImageWeaponV1(const std::string& id) {
  if (!Serializable::IsSafePieceName(id)) return nullptr;
  return Load<rt::Texture2D>("Image", "Image/weapon/" + id + ".png");
}

rt::Texture2D* MapLoader::LoadEdotorImageById(int id) {
  auto row = RowOf(id);
  // The icon may contain folders, so it is checked piece by piece. A missing row and a refused
  // icon look the same to the caller: null.
  if (!row || !SafePiecePath(row->icon)) return nullptr;
  return Load<rt::Texture2D>("Image", "Image/" + row->icon + ".png");
}

// Reads the same prefab_name as LoadMapObjectById but looks for it below "Prefabs/Editor/", so one
// row can serve both the map and the editor template.
rt::Prefab* MapLoader::LoadEditorById(int id) {
  auto row = RowOf(id);
  if (!row || !SafePiecePath(row->prefab_name)) return nullptr;
  return Load<rt::Prefab>(kBundle, "Prefabs/Editor/" + row->prefab_name + ".prefab");
}
