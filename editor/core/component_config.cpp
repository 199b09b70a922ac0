/*
 * Fills a palette row from its script table; the id is not read here, since it is the row's key
 * and comes in through SetKey.
 */
#include "editor/core/component_config.h"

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
