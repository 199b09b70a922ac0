#pragma once
// The record of one bot seat, filled by the scripts into the session state before a battle.
#include <cstdint>
#include <string>

class AIPlayerStaticData {
 public:
  int32_t id_in_room = 0;
  int64_t uuid = 0;
  int32_t base_info_head_type = 0;
  std::string base_info_name;
  std::string characterName;
  int32_t base_info_sex = 0;
  int32_t base_info_lv = 0;
  int32_t battle_season_t1_score = 0;
  std::string base_achieve;
  uint8_t base_info_color_id = 0;
  bool is_skin_temp = false;
  std::string skinIdsJson;
  int32_t aiIndex = 0;
  int32_t bs_t1_score = 0;
};
