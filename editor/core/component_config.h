#pragma once
// One palette row of the map editor (a placeable component), from the script table
// "TBX.component_config" keyed by component id.
#include <string>

#include "foundation/config/game_config.h"

class ComponentConfig : public IConfigItem {
 public:
  int GetKey() const override { return id; }
  void SetKey(int key) override { id = key; }
  // Every field from the value of its own name; ints parse as decimal, "" giving 0.
  void CreateByLuaTable(const rt::lua::LuaTable& content) override;

  int id = 0;
  std::string name;
  std::string brief;
  std::string theme_id;   // comma-separated theme numbers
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
