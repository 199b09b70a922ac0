// The scoreboard rows for the scripts: the game manager's characters by score, the local player's
// row, its team mates' rows in two against two, and the others'.
#include "characters/body/player_root_script.h"
#include "characters/combat/player_info.h"
#include "foundation/core/events.h"
#include "game/core/game_mgr.h"
#include "net/battle/multi_player_mgr.h"
#include "ui/widgets/ui_rank_list.h"

// Stops early when there is no rank list, so in that case the score events are not fired either.
void MultiPlayerMgr::SyncKingIds() {
  UIRankList* list = UIRankList::ins();
  if (!list) return;
  list->Sync();
  if (MultiPlayerMgr* room = ins()) room->SyncScore();
}

void MultiPlayerMgr::SyncScore() {
  GameMgr* mgr = GameMgr::ins();
  if (!mgr) return;
  // The list is refilled in score order, so an entry's index below serves as its place on the
  // board.
  mgr->CharactersByCrown(_sort_list);
  if (_sort_list.empty()) return;
  const auto events = Base::Events::ins();
  const auto fire = [events](const char* name, Base::Events::Params params) { events->FireLua("UI", name, params); };
  const rt::Variant count(int32_t(mgr->characterAllList.size()));
  PlayerRootScript* local = PlayerRootScript::self();
  const PlayerInfo* localInfo = local ? local->info.get() : nullptr;
  const bool team = GameMgr::IsTeam2V2();
  // Without teams the show event goes out before the rows. In two against two it has to wait until
  // after the loop, because it also tells whether a mate's row was found.
  if (!team) fire("UpdateRankListShow", {count});
  bool mate = false;
  int32_t others = 0;
  for (size_t i = 0; i < _sort_list.size(); ++i) {
    PlayerRootScript* p = _sort_list[i].get();
    const PlayerInfo* in = p ? p->info.get() : nullptr;
    if (!in) continue;
    const int32_t at = int32_t(i);
    // The place is the index in the sorted list, so an entry skipped for lack of info leaves a
    // gap: with entry 1 skipped, the rows carry 0, 2, 3.
    Base::Events::Params row{rt::Variant(in->score), rt::Variant(in->base_info_name),
                             rt::Variant(in->base_info_head_type), rt::Variant(at)};
    if (localInfo && in->uuid() == localInfo->uuid()) {
      fire(team ? "UpdateTeam2V2RankListSelf" : "UpdateRankListSelf", row);
      // A value of -1 means no place is known yet, so the first row plays no animation; a later
      // move from 2 to 0 does.
      if (selfLastIndex != -1 && selfLastIndex != at) fire("UpdateRankListSelfPlayAni", {});
      selfLastIndex = at;
    } else if (team && local && local->IsSameTeam(p)) {
      fire("UpdateTeam2V2RankListTeamMates", row);
      mate = true;
    } else {
      // Numbers the remaining rows without gaps: if the local player is at place 1 of four without
      // teams, places 0, 2 and 3 get 0, 1 and 2.
      row.push_back(rt::Variant(others++));
      fire(team ? "UpdateTeam2V2RankList" : "UpdateRankList", row);
    }
  }
  if (team) fire("UpdateRankListShowTeam", {count, rt::Variant(mate)});
}
