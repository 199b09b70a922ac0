/*
 * Loads the component, old component index and map theme tables from the scripts into typed
 * records and answers lookups on them. InitAllConfig fetches each script table, InitConfig turns
 * its rows into a map by id, and ProcessPrefabIdRelation then derives the index from prefab name
 * to component id. The maps sit in one dictionary without their type, under the name RecordName
 * gives, so loading and reading must use the same record type. Lookups need InitAllConfig to have
 * run; creating the instance does not load anything.
 */
#include "foundation/config/game_config.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

#include "foundation/core/script_host.h"
#include "foundation/core/singleton.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/lua/lua_stack.h"

namespace {

// Owns the single GameConfig, which instance() creates on demand. The reset destroys it, so a
// pointer from instance() must not be kept across a reset.
std::unique_ptr<GameConfig>& Slot() {
  static std::unique_ptr<GameConfig> s;
  return s;
}
RT_STATIC_RESET(GameConfig, { Slot().reset(); });

// The table behind a script value, or nothing for any other value.
std::optional<rt::lua::LuaTable> AsTable(const rt::lua::LuaValue& v) {
  if (!v.is<std::shared_ptr<rt::lua::LuaRef>>()) return std::nullopt;
  const auto& ref = v.as<std::shared_ptr<rt::lua::LuaRef>>();
  lua_State* L = ref ? ref->state() : nullptr;
  if (!L) return std::nullopt;
  // The value is pushed just to ask for its type and popped before either return, so the Lua stack
  // is left as it was.
  ref->Push(L);
  const bool table = lua_istable(L, -1);
  lua_pop(L, 1);
  if (!table) return std::nullopt;
  return rt::lua::LuaTable(ref->Clone());
}

// The whole text as a decimal int32, or throws.
int StrictInt(const std::string& text) {
  int v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // "12" passes; an empty text, " 12", "+5", "1.5" and 3000000000 throw. InitConfig catches this
  // and drops the whole table.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size())
    throw std::invalid_argument("not an integer: '" + text + "'");
  return v;
}

// Has no general definition, so a new record type needs its own specialisation, besides the
// InitConfig and GetAllConfig instantiations below.
template <class T>
const char* RecordName();
template <>
const char* RecordName<ComponentConfig>() {
  return "ComponentConfig";
}
template <>
const char* RecordName<OldComponentIndexConfig>() {
  return "OldComponentIndexConfig";
}
template <>
const char* RecordName<MapThemeConfig>() {
  return "MapThemeConfig";
}

}  // namespace

// ---- records ----

std::string IConfigItem::ValueText(const rt::lua::LuaValue& v) {
  if (v.is<std::string>()) return v.as<std::string>();
  if (v.is<int64_t>()) return std::to_string(v.as<int64_t>());
  if (v.is<double>()) {
    const double d = v.as<double>();
    // A whole number held as a double loses its fraction, so 3.0 becomes "3" and StrictInt accepts
    // it, while 2.5 stays "2.5" and is refused. The limit lies below 2^53, up to which a double
    // holds every integer exactly.
    if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.0e15) return std::to_string(int64_t(d));
    return fmt::format("{}", d);
  }
  if (v.is<bool>()) return v.as<bool>() ? "True" : "False";
  // Nil, tables and other values count as empty text, which Int turns into 0.
  return "";
}

std::string IConfigItem::Text(const rt::lua::LuaTable& content, const std::string& field) {
  std::optional<rt::lua::LuaValue> v = content.Get<rt::lua::LuaValue>(field);
  return v ? ValueText(*v) : std::string();
}

int IConfigItem::Int(const rt::lua::LuaTable& content, const std::string& field) {
  const std::string text = Text(content, field);
  // A missing or empty cell is 0, but any other text must be an integer. A boolean arrives as
  // "True" or "False" and throws.
  return text.empty() ? 0 : StrictInt(text);
}

// Fills the columns but not the id, which InitConfig sets from the table key beforehand. theme_id
// and game_mode stay text, because the editor's hasTheme and hasGameMode test them in that form.
void ComponentConfig::CreateByLuaTable(const rt::lua::LuaTable& t) {
  name = Text(t, "name");
  brief = Text(t, "brief");
  theme_id = Text(t, "theme_id");
  group_id = Int(t, "group_id");
  game_mode = Text(t, "game_mode");
  prefab_name = Text(t, "prefab_name");
  icon = Text(t, "icon");
  copy_allow = Int(t, "copy_allow");
  delete_allow = Int(t, "delete_allow");
  rotate_zoom_allow = Int(t, "rotate_zoom_allow");
  finger_allow = Int(t, "finger_allow");
  GM_only = Int(t, "GM_only");
}

void OldComponentIndexConfig::CreateByLuaTable(const rt::lua::LuaTable& t) {
  prefab_name = Text(t, "prefab_name");
  // Separate from the record's own key; this is the number GetComponentIdByName returns.
  index_id = Int(t, "index_id");
}

void MapThemeConfig::CreateByLuaTable(const rt::lua::LuaTable& t) {
  name = Text(t, "name");
  brief = Text(t, "brief");
  bg_effect = Int(t, "bg_effect");
  weapon_id = Text(t, "weapon_id");
  GMweapon_id = Text(t, "GMweapon_id");
}

// ---- the holder ----

GameConfig::GameConfig() { StoreScriptNameEntries(); }

GameConfig* GameConfig::instance() {
  if (!Slot()) Slot() = std::make_unique<GameConfig>();
  return Slot().get();
}

void GameConfig::StoreScriptNameEntries() {
  // Empty maps under the script names. InitConfig stores under the RecordName names, so these
  // entries do not count as loaded.
  for (const char* name : {"TBX.component_config", "TBX.OldComponentIndex_config", "TBX.MapTheme_config"})
    _allConfigDict[name] = std::make_shared<IdMap<IConfigItem>>();
}

template <class T>
void GameConfig::InitConfig(const rt::lua::LuaTable& luaTable) {
  const char* type = RecordName<T>();
  // A type that is already loaded is left alone; ReloadAllConfig has to clear the dictionary
  // first.
  if (_allConfigDict.count(type)) return;
  try {
    if (!luaTable.valid()) throw std::runtime_error("the script table is missing");
    // Built aside and stored only after the last row, so a throw halfway leaves no partial map.
    // The type then has no entry, and a later call tries again.
    auto records = std::make_shared<IdMap<T>>();
    for (const auto& [key, value] : luaTable.Entries()) {
      std::optional<rt::lua::LuaTable> row = AsTable(value);
      if (!row) continue;
      const std::string keyText = IConfigItem::ValueText(key);
      auto record = std::make_shared<T>();
      record->SetKey(StrictInt(keyText));
      record->CreateByLuaTable(*row);
      // Keys can meet after conversion: the number 5 and the string "5" both become 5. The row met
      // first stays, the other is logged and skipped.
      if (records->count(record->GetKey())) {
        rt::Debug::LogError(fmt::format("[{0}][{1}]配置表key重复：{2}", type, keyText, record->GetKey()));
        continue;
      }
      records->emplace(record->GetKey(), std::move(record));
    }
    _allConfigDict[type] = std::move(records);
  } catch (const std::exception& e) {
    rt::Debug::LogError(fmt::format("GameConfig: {} not taken: {}", type, e.what()));
  }
}

template void GameConfig::InitConfig<ComponentConfig>(const rt::lua::LuaTable&);
template void GameConfig::InitConfig<OldComponentIndexConfig>(const rt::lua::LuaTable&);
template void GameConfig::InitConfig<MapThemeConfig>(const rt::lua::LuaTable&);

template <class T>
const GameConfig::IdMap<T>* GameConfig::GetAllConfig() const {
  auto it = _allConfigDict.find(RecordName<T>());
  // The cast relies on RecordName alone to match entry and type. Null means the table was not
  // loaded or was refused. The map belongs to the dictionary, so the pointer must not be kept
  // across ReloadAllConfig.
  return it == _allConfigDict.end() ? nullptr : static_cast<const IdMap<T>*>(it->second.get());
}

template const GameConfig::IdMap<ComponentConfig>* GameConfig::GetAllConfig<ComponentConfig>() const;
template const GameConfig::IdMap<OldComponentIndexConfig>* GameConfig::GetAllConfig<OldComponentIndexConfig>() const;
template const GameConfig::IdMap<MapThemeConfig>* GameConfig::GetAllConfig<MapThemeConfig>() const;

void GameConfig::InitAllConfig() {
  ScriptHost* host = ScriptHost::Current();
  auto table = [host](const char* name) { return host ? host->GetTable(name, false) : rt::lua::LuaTable(); };
  InitConfig<ComponentConfig>(table("TBX.component_config"));
  InitConfig<OldComponentIndexConfig>(table("TBX.OldComponentIndex_config"));
  InitConfig<MapThemeConfig>(table("TBX.MapTheme_config"));
  // Has to follow the OldComponentIndexConfig load, whose rows it reads.
  ProcessPrefabIdRelation();
  if (host) host->CheckStack();
}

void GameConfig::ReloadAllConfig() {
  // Both dictionaries must be emptied, since InitConfig skips loaded types and emplace would keep
  // old indexes. Records already handed out as shared pointers live on with their old values.
  _allConfigDict.clear();
  _ComponentName2IndexDict.clear();
  StoreScriptNameEntries();
  InitAllConfig();
}

void GameConfig::ProcessPrefabIdRelation() {
  const IdMap<OldComponentIndexConfig>* old = GetAllConfig<OldComponentIndexConfig>();
  if (!old) return;
  // emplace keeps the first index when a prefab name occurs twice.
  for (const auto& [id, row] : *old) _ComponentName2IndexDict.emplace(row->prefab_name, row->index_id);
}

std::shared_ptr<ComponentConfig> GameConfig::GetComponentConfig(int key) const {
  return GetConfig<ComponentConfig>(key);
}
std::shared_ptr<MapThemeConfig> GameConfig::GetMapThemeConfig(int key) const { return GetConfig<MapThemeConfig>(key); }

int GameConfig::GetComponentIdByName(const std::string& name) const {
  auto it = _ComponentName2IndexDict.find(name);
  if (it != _ComponentName2IndexDict.end()) return it->second;
  rt::Debug::LogError(" 组件找不到索引， 组件路径: " + name);
  // 0 stands for "not found", but a row with an empty index_id gives 0 as well; just the log line
  // tells them apart.
  return 0;
}

// Lists each group id once, in the order first met: rows with groups 3, 1, 3 give 3, 1. No theme,
// mode or GM_only filter applies, so GetComponentsByGroup may return nothing for a listed group.
std::vector<int> GameConfig::GetComponentGroupInfo() const {
  std::vector<int> groups;
  if (const IdMap<ComponentConfig>* rows = GetAllConfig<ComponentConfig>())
    for (const auto& [id, row] : *rows)
      if (std::find(groups.begin(), groups.end(), row->group_id) == groups.end()) groups.push_back(row->group_id);
  return groups;
}

std::vector<std::shared_ptr<ComponentConfig>> GameConfig::GetComponentsByGroup(int groupId) const {
  std::vector<std::shared_ptr<ComponentConfig>> out;
  const IdMap<ComponentConfig>* rows = GetAllConfig<ComponentConfig>();
  const int theme = editor.selectedTheme ? editor.selectedTheme() : 0;
  // Without a selected theme, meaning 0 or less, the list is empty and the other editor calls are
  // not made. Only selectedTheme is tested before its call, so the others must be usable once it
  // returns a positive theme.
  if (!rows || theme <= 0) return out;
  const int mode = editor.mapGameMode();
  for (const auto& [id, row] : *rows)
    if (row->group_id == groupId && editor.hasTheme(row->theme_id, theme) && editor.hasGameMode(row->game_mode, mode) &&
        row->GM_only == 0)
      out.push_back(row);
  return out;
}
