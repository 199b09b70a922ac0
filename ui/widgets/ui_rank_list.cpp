#include "ui/widgets/ui_rank_list.h"

#include "characters/body/player_root_script.h"
#include "characters/combat/team_markers.h"
#include "game/core/game_mgr.h"

rt::Color UIRankList::GetNameTextColor(const PlayerRootScript* player) {
  if (!rt::IsAlive(player)) return NameColorOther;
  if (PlayerRootScript::IsSelf(player)) return NameColorSelf;
  if (!GameMgr::IsTeam2V2()) return NameColorOther;
  const PlayerRootScript* local = PlayerRootScript::self();
  const bool ally = local && player->teamHolder && player->teamHolder->IsSameTeam(local->teamHolder.get());
  return ally ? NameColorTeam : NameColorEnemy;
}
