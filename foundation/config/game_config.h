#pragma once
// Three map-editor tables defined in the scripts (placeable components, the old component index,
// map themes), copied once after the main script ran into typed tables keyed by id, and their records.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/lua/lua_ref.h"

namespace rt::lua {
class LuaValue;
}

// A record filled from a script table entry.
class IConfigItem {
 public:
  virtual ~IConfigItem() = default;
  virtual int GetKey() const = 0;
  virtual void SetKey(int key) = 0;
  // Throws for a value that does not fit its field (the whole table is then not taken).
  virtual void CreateByLuaTable(const rt::lua::LuaTable& content) = 0;

  // A field as text: "" when absent; numbers in decimal.
  static std::string Text(const rt::lua::LuaTable& content, const std::string& field);
  // A field's text as a decimal integer, 0 when empty; throws std::invalid_argument otherwise.
  static int Int(const rt::lua::LuaTable& content, const std::string& field);
  static std::string ValueText(const rt::lua::LuaValue& value);
};

class MapThemeConfig : public IConfigItem {
 public:
  int GetKey() const override { return id; }
  void SetKey(int key) override { id = key; }
  void CreateByLuaTable(const rt::lua::LuaTable& content) override;

  int id = 0;
  std::string name;
  std::string brief;
  int bg_effect = 0;
  std::string weapon_id;
  std::string GMweapon_id;
};

// One palette row of the map editor (a placeable component), from "TBX.component_config".
class ComponentConfig : public IConfigItem {
 public:
  int GetKey() const override { return id; }
  void SetKey(int key) override { id = key; }
  // Every field from the value of its own name; ints parse as decimal, "" giving 0.
  void CreateByLuaTable(const rt::lua::LuaTable& content) override;

  int id = 0;
  std::string name;
  std::string brief;
  std::string theme_id;  // comma-separated theme numbers
  int group_id = 0;
  std::string game_mode;  // comma-separated map mode numbers
  std::string prefab_name;
  std::string icon;
  int copy_allow = 0;
  int delete_allow = 0;
  int rotate_zoom_allow = 0;
  int finger_allow = 0;
  int GM_only = 0;
};

// A row of the old component index: an old template name (theme + "/" + name) and the component id
// it became, from "TBX.OldComponentIndex_config".
class OldComponentIndexConfig : public IConfigItem {
 public:
  int GetKey() const override { return id; }
  void SetKey(int key) override { id = key; }
  void CreateByLuaTable(const rt::lua::LuaTable& content) override;

  int32_t id = 0;
  std::string prefab_name;
  int32_t index_id = 0;
};

class GameConfig {
 public:
  template <class T>
  using IdMap = std::map<int, std::shared_ptr<T>>;

  GameConfig();
  static GameConfig* instance();

  // Reads "TBX.component_config", "TBX.OldComponentIndex_config" and "TBX.MapTheme_config" from the
  // script host, builds the template-name index, then has the host check its stack. Tables
  // already taken are kept.
  void InitAllConfig();
  // Forgets every table and reads them again.
  void ReloadAllConfig();
  // Copies one script table into records of T (does nothing when T's table is already there).
  // Entries that are no tables are skipped; a repeated key is logged and the first record kept;
  // any other failure is logged and leaves the table out.
  template <class T>
  void InitConfig(const rt::lua::LuaTable& luaTable);

  // The table of T, or null when it was not taken.
  template <class T>
  const IdMap<T>* GetAllConfig() const;
  template <class T>
  std::shared_ptr<T> GetConfig(int key) const {
    const IdMap<T>* m = GetAllConfig<T>();
    if (!m) return nullptr;
    auto it = m->find(key);
    return it == m->end() ? nullptr : it->second;
  }
  std::shared_ptr<ComponentConfig> GetComponentConfig(int key) const;
  std::shared_ptr<MapThemeConfig> GetMapThemeConfig(int key) const;
  // The index id of an old template name; 0 with an error line when unknown.
  int GetComponentIdByName(const std::string& name) const;
  // Distinct group ids of the components, in table order of first use.
  std::vector<int> GetComponentGroupInfo() const;
  // Components of the group usable in the editor's theme and map mode now (never GM-only ones).
  std::vector<std::shared_ptr<ComponentConfig>> GetComponentsByGroup(int groupId) const;

  // The map editor's side of GetComponentsByGroup, put in by the editor at start: its selected
  // theme (0 or less: none), its map's game mode and its two list tests. Unset, no theme is selected.
  struct EditorSide {
    int (*selectedTheme)();
    int (*mapGameMode)();
    bool (*hasTheme)(const std::string& list, int theme);
    bool (*hasGameMode)(const std::string& list, int mode);
  };
  static inline EditorSide editor{};

 private:
  void ProcessPrefabIdRelation();
  void StoreScriptNameEntries();

  // Each table under its record's simple type name (and three empty ones under the script names).
  std::map<std::string, std::shared_ptr<void>> _allConfigDict;
  std::map<std::string, int> _ComponentName2IndexDict;
};
