#pragma once
// A row of the old component index: an old template name (theme + "/" + name) and the component id
// it became, from the script table "TBX.OldComponentIndex_config".
#include <cstdint>
#include <string>

#include "foundation/config/game_config.h"

class OldComponentIndexConfig : public IConfigItem {
 public:
  int GetKey() const override { return id; }
  void SetKey(int key) override { id = key; }
  void CreateByLuaTable(const rt::lua::LuaTable& content) override {
    prefab_name = Text(content, "prefab_name");
    index_id = Int(content, "index_id");
  }

  int32_t id = 0;
  std::string prefab_name;
  int32_t index_id = 0;
};
