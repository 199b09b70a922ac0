-- The map editor's tables, copied into the game configuration after Main: the map pieces
-- (component id -> template under Prefabs/MapObject), old piece indices and map themes.
TBX = TBX or {}
TBX.component_config = {
  [1001] = { name = "Ground", prefab_name = "ground", theme_id = "1", group_id = "1", game_mode = "0,1,2" },
  [1002] = { name = "Block", prefab_name = "block", theme_id = "1", group_id = "1", game_mode = "0,1,2" },
  [1003] = { name = "Platform", prefab_name = "platform", theme_id = "1", group_id = "1", game_mode = "0,1,2" },
  [1004] = { name = "Ramp", prefab_name = "ramp", theme_id = "1", group_id = "1", game_mode = "0,1,2" },
  [1005] = { name = "Crate", prefab_name = "crate", theme_id = "1", group_id = "1", game_mode = "0,1,2" },
  [1006] = { name = "Moving platform", prefab_name = "mover", theme_id = "1", group_id = "1", game_mode = "0,1,2" },
  [1007] = { name = "Snow block", prefab_name = "snow_block", theme_id = "1", group_id = "1", game_mode = "0,1,2" },
  [1008] = { name = "Bat", prefab_name = "placed_bat", theme_id = "1", group_id = "1", game_mode = "0,1,2" },
}
TBX.OldComponentIndex_config = {}
TBX.MapTheme_config = {
  [1] = { name = "Plain", brief = "", bg_effect = 0, weapon_id = "0,1", GMweapon_id = "" },
  [4] = { name = "Sky", brief = "", bg_effect = 1, weapon_id = "0,1", GMweapon_id = "" },
  [5] = { name = "Dusk", brief = "", bg_effect = 0, weapon_id = "0,1", GMweapon_id = "" },
}
