// The battle figures the scripts' battle tasks count: the modes, the local player's kills, score,
// won levels and place, its team mate, its emotes and the size of the battle.
#include <string>

#include <nlohmann/json.hpp>

#include "characters/body/player_root_script.h"
#include "characters/combat/player_info.h"
#include "foundation/config/static_data.h"
#include "foundation/core/events.h"
#include "game/core/game_mgr.h"
#include "game/core/game_selector.h"

namespace {

const std::string& AccountUuid() {
  static const std::string none;
  return StaticData::uuid ? *StaticData::uuid : none;
}

}  // namespace

void GameMgr::SendTaskDataToLua() {
  // The local character: the registered one, else the one with the account's uuid.
  PlayerRootScript* local = PlayerRootScript::self();
  if (!local)
    for (const auto& ref : characterAllList)
      if (PlayerRootScript* p = ref.get(); p && p->info && p->info->uuid() == AccountUuid()) local = p;
  const PlayerInfo* in = local ? local->info.get() : nullptr;
  // A human team mate's account: the last such in the list.
  std::string mate;
  for (const auto& ref : characterAllList) {
    PlayerRootScript* p = ref.get();
    if (!p || !p->info || p->IsAI || !local || !local->IsSameTeam(p)) continue;
    if (p->info->uuid() != AccountUuid()) mate = p->info->uuid();
  }
  nlohmann::ordered_json data;
  data["gameMode"] = int(EntryMode);
  data["game_map_mode"] = int(GameSelector::map_game_mode);
  data["killNum"] = in ? in->kill_num : 0;
  if (in) {
    data["score"] = in->score;
    data["win_round"] = in->win_level_count;
  }
  data["rank"] = _GetMyBattleRank();
  data["membersUUID"] = mate;
  data["useFacialTimes"] = UseFacialTimes;
  data["t1PlayerNum"] = PlayerNumFirstRoundOver;
  data["t2PlayerNum"] = TeamNumFirstRoundOver;
  Base::Events::ins()->FireLua("battle", "BATTLE_TASKS_DATA_EVENT", {rt::Variant(data.dump())});
}
