/*
 * Answers questions about the editor's theme and mode, and brings documents of the first map
 * version into the current form. During static initialisation it hands GameConfig a set of
 * functions, through which the config code can ask for the current theme and mode and test them
 * against comma lists. The list lookups read config rows and give an empty result when the row is
 * missing. The conversions hinge on IsNewMapVersion and work on the piece names as the old
 * document wrote them.
 */
#include "editor/core/map_editor_mgr.h"

#include "editor/core/map_editor_config.h"

#include <charconv>

#include "editor/core/step_base.h"
#include "editor/runtime/editor_undo.h"
#include "foundation/config/config_loader.h"
#include "foundation/config/config_tables.h"
#include "foundation/config/game_config.h"
#include "maps/serializable/serializable.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"

RT_STATIC_RESET(MapEditorConfig, {
  MapEditorConfig::CurrentSelectTheme = 1;
  MapEditorConfig::CurrentMapGameMode = MapGameMode::Normal;
});

namespace {
// Compares whole pieces in place, so "1,12" holds 1 and 12 but not 2. The last piece has no comma
// after it and is compared up to the end of the text.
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

bool MapEditorMgr::IsHasTheme(const std::string& excelTxt, int curThemeId) {
  return ListHas(excelTxt, std::to_string(curThemeId));
}
bool MapEditorMgr::IsHasGameMode(const std::string& excelTxt, int curGameMode) {
  return ListHas(excelTxt, std::to_string(curGameMode));
}

namespace {
// The constant exists for its side effect: the comma expression assigns the hooks and then yields
// true. The two lambdas read the statics at each call, so later changes of theme or mode are seen.
[[maybe_unused]] const bool kEditorSideInstalled = (GameConfig::editor = {
                                                        [] { return int(MapEditorConfig::CurrentSelectTheme); },
                                                        [] { return int(MapEditorConfig::CurrentMapGameMode); },
                                                        &MapEditorMgr::IsHasTheme,
                                                        &MapEditorMgr::IsHasGameMode,
                                                    },
                                                    true);
}  // namespace

RT_TYPE(MapEditorConfig) {
  t.StaticField("CurrentSelectTheme", &MapEditorConfig::CurrentSelectTheme);
  t.StaticField("CurrentMapGameMode", &MapEditorConfig::CurrentMapGameMode);
}

// Keeps order and duplicates and skips pieces that are no positive int32, except a literal "0".
// From "3,0,x,-2,7" come 3, 0 and 7; a piece with a blank in front is skipped too, since
// from_chars takes no leading spaces.
std::vector<int32_t> MapEditorConfig::GetWeapons(int theme) {
  std::vector<int32_t> out;
  auto row = GameConfig::instance()->GetMapThemeConfig(theme);
  if (!row) return out;
  const std::string& text = row->weapon_id;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    const std::string_view piece =
        std::string_view(text).substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (piece == "0") {
      out.push_back(0);
    } else {
      int32_t id = 0;
      auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), id);
      if (ec == std::errc() && end == piece.data() + piece.size() && id > 0) out.push_back(id);
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

namespace {
// Null without a loader, which the callers turn into an empty list.
ConfigMapEditorTheme* ThemeTable(int theme) {
  ConfigLoader* loader = ConfigLoader::ins();
  return loader ? loader->GetConfig<ConfigMapEditorTheme>(std::to_string(theme)) : nullptr;
}
std::vector<int32_t> Ids(const rt::Array<int32_t>& a) { return std::vector<int32_t>(a.begin(), a.end()); }
}  // namespace

std::vector<int32_t> MapEditorConfig::GetMapObject(int theme) {
  ConfigMapEditorTheme* t = ThemeTable(theme);
  return t ? Ids(t->object_id) : std::vector<int32_t>{};
}

std::vector<int32_t> MapEditorConfig::GetMapObjectD(int theme) {
  ConfigMapEditorTheme* t = ThemeTable(theme);
  return t ? Ids(t->decorate_id) : std::vector<int32_t>{};
}

// An unknown theme needs no effect, nor does a row with a value other than 1.
bool MapEditorConfig::GetNeedBgEffect(int theme) {
  auto row = GameConfig::instance()->GetMapThemeConfig(theme);
  return row && row->bg_effect == 1;
}

namespace {
// A whole number: digits only (no sign, no blanks), within int64.
bool WholeNumber(std::string_view text, long long& out) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // from_chars accepts a leading minus, so without the sign test "-0" would pass as a whole
  // number.
  return ec == std::errc() && end == text.data() + text.size() && text[0] != '-' && text[0] != '+';
}

// These are names from old documents, so callers must pass the name before ConvertPrefabName
// changes it.
bool NeedsCorrection(const std::string& name, int theme) {
  return (theme == 25 && (name == "50" || name == "48")) || (theme == 26 && name == "36");
}
}  // namespace

// "1.0" gives 10000 and is old, "1.1" gives 10001 and is new. A text that doesn't fit the form,
// such as "1" or "1.0.1", is treated as old.
bool MapEditorMgr::IsNewMapVersion(const std::string& strVersion) {
  size_t dot = strVersion.find('.');
  if (dot == std::string::npos || strVersion.find('.', dot + 1) != std::string::npos) return false;
  long long a = 0, b = 0;
  if (!WholeNumber(std::string_view(strVersion).substr(0, dot), a) ||
      !WholeNumber(std::string_view(strVersion).substr(dot + 1), b))
    return false;
  if (a > 1000000000LL || b > 1000000000LL) return true;  // far beyond 1.0 without overflowing
  return a * 10000 + b > 10000;
}

rt::Vector3 MapEditorMgr::CorrentScale(const std::string& name, int theme, rt::Vector3 scale) {
  return NeedsCorrection(name, theme) ? rt::Vector3::one : scale;
}

rt::Vector3 MapEditorMgr::CorrentRotation(const std::string& name, int theme, rt::Vector3 rotation) {
  return NeedsCorrection(name, theme) ? rt::Vector3::zero : rotation;
}

int MapEditorMgr::GetDecorateIndex(const rt::GameObject* obj) {
  if (!obj) return 0;
  rt::Transform* change = obj->transform()->Find("change");
  if (!change) return 0;
  auto active = [&](int n) {
    rt::Transform* t = change->Find(std::to_string(n));
    return t && t->gameObject()->activeSelf();
  };
  // The lowest active number wins. For 6 the child "6" is tried first, then "106", and both come
  // before "7".
  for (int n = 2; n <= 16; ++n) {
    if (active(n)) return n;
    if ((n == 6 || n == 16) && active(n + 100)) return n + 100;
  }
  return 0;
}

MapEditorMgr::MapEditorMgr() {
  list_step = {std::make_shared<Step1_MapObject>(), std::make_shared<Step2_SpawnPoint>(),
               std::make_shared<Step3_WeaponSpawn>()};
}

MapEditorMgr::~MapEditorMgr() = default;

void MapEditorMgr::Init() { EditorUndo::Reset(); }

// The step list and the undo history are left alone; Init resets the latter.
void MapEditorMgr::Clear() {
  HasPreview = false;
  CurrentStep = MapEditorStep::MapObject;
  EnableAutoGrid = true;
  IsShowBottomToolbar = true;
  touchBehaviour = TouchBehaviour::Added;
}

std::string MapEditorMgr::ConvertPrefabName(const std::string& name, const Serializable::Map& map) {
  if (IsNewMapVersion(map.version)) return name;
  // An old document of theme 3 with the piece "12" looks up "3/12" and gets the component id as
  // text.
  return std::to_string(GameConfig::instance()->GetComponentIdByName(std::to_string(map.theme) + "/" + name));
}
