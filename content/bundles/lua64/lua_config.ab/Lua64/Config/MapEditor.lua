-- The map editor's tables, copied into the game configuration after Main: the map pieces
-- (component id -> template under Prefabs/MapObject), old piece indices and map themes.
TBX = TBX or {}
TBX.component_config = {
  [1001] = { name = "Ground", prefab_name = "ground", theme_id = "1", group_id = "1", game_mode = "0,1,2", icon = "icon/ground" },
  [1002] = { name = "Block", prefab_name = "block", theme_id = "1", group_id = "1", game_mode = "0,1,2", icon = "icon/block" },
  [1003] = { name = "Platform", prefab_name = "platform", theme_id = "1", group_id = "1", game_mode = "0,1,2", icon = "icon/platform" },
  [1004] = { name = "Ramp", prefab_name = "ramp", theme_id = "1", group_id = "1", game_mode = "0,1,2", icon = "icon/ramp" },
  [1005] = { name = "Crate", prefab_name = "crate", theme_id = "1", group_id = "1", game_mode = "0,1,2", icon = "icon/crate", finger_allow = 1, rotate_zoom_allow = 1, delete_allow = 1 },
  [1006] = { name = "Moving platform", prefab_name = "mover", theme_id = "1", group_id = "1", game_mode = "0,1,2", icon = "icon/mover" },
  [1007] = { name = "Snow block", prefab_name = "snow_block", theme_id = "1", group_id = "1", game_mode = "0,1,2", icon = "icon/snow_block" },
  [1008] = { name = "Bat", prefab_name = "placed_bat", theme_id = "1", group_id = "1", game_mode = "0,1,2", icon = "icon/placed_bat" },
  [1020] = { name = "Breaking crate", prefab_name = "destructible_crate", theme_id = "1", group_id = "1", game_mode = "0,1,2", icon = "icon/destructible_crate" },
  [1021] = { name = "Spikes", prefab_name = "spike_strip", theme_id = "1", group_id = "1", game_mode = "0,1,2", icon = "icon/spike_strip" },
  [1022] = { name = "Hanging lamp", prefab_name = "hanging_lamp", theme_id = "1", group_id = "1", game_mode = "0,1,2", icon = "icon/hanging_lamp" },
  [1101] = { name = "Tutorial tip 1", prefab_name = "guide_tip_1", theme_id = "1", group_id = "2", game_mode = "1", icon = "icon/guide_tip_1" },
  [1102] = { name = "Tutorial tip 2", prefab_name = "guide_tip_2", theme_id = "1", group_id = "2", game_mode = "1", icon = "icon/guide_tip_2" },
  [1103] = { name = "Tutorial tip 3", prefab_name = "guide_tip_3", theme_id = "1", group_id = "2", game_mode = "1", icon = "icon/guide_tip_3" },
  [1111] = { name = "Tutorial mark 1", prefab_name = "guide_pos_1", theme_id = "1", group_id = "2", game_mode = "1", icon = "icon/guide_pos_1" },
  [1112] = { name = "Tutorial mark 2", prefab_name = "guide_pos_2", theme_id = "1", group_id = "2", game_mode = "1", icon = "icon/guide_pos_2" },
  [1121] = { name = "Tutorial weapon point", prefab_name = "guide_spawn_1", theme_id = "1", group_id = "2", game_mode = "1", icon = "icon/guide_spawn_1" },
  [1131] = { name = "Tutorial bot point", prefab_name = "guide_npc_point_1", theme_id = "1", group_id = "2", game_mode = "1", icon = "icon/guide_npc_point_1" },
  [1141] = { name = "Tutorial left wall", prefab_name = "guide_edge_1", theme_id = "1", group_id = "2", game_mode = "1", icon = "icon/guide_edge_1" },
  [1142] = { name = "Tutorial right wall", prefab_name = "guide_edge_2", theme_id = "1", group_id = "2", game_mode = "1", icon = "icon/guide_edge_2" },
  [1151] = { name = "Tutorial checkpoint", prefab_name = "guide_checkpoint", theme_id = "1", group_id = "2", game_mode = "1", icon = "icon/guide_checkpoint" },
  [1201] = { name = "Race finish", prefab_name = "parkour_finish", theme_id = "1", group_id = "3", game_mode = "1", icon = "icon/parkour_finish" },
  [1202] = { name = "Race checkpoint", prefab_name = "parkour_revive_point", theme_id = "1", group_id = "3", game_mode = "1", icon = "icon/parkour_revive_point" },
  [14001] = { name = "Terrain Dirt", prefab_name = "grid_dirt", theme_id = "1", group_id = "4", game_mode = "0,1,2", finger_allow = 1, icon = "icon/grid_dirt" },
  [14002] = { name = "Terrain Stone", prefab_name = "grid_stone", theme_id = "1", group_id = "4", game_mode = "0,1,2", finger_allow = 1, icon = "icon/grid_stone" },
}
TBX.OldComponentIndex_config = {}
TBX.MapTheme_config = {
  [1] = { name = "Plain", brief = "", bg_effect = 0, weapon_id = "0,1", GMweapon_id = "" },
  [4] = { name = "Sky", brief = "", bg_effect = 1, weapon_id = "0,1", GMweapon_id = "" },
  [5] = { name = "Dusk", brief = "", bg_effect = 0, weapon_id = "0,1", GMweapon_id = "" },
}
