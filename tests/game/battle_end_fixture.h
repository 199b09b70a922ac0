#pragma once
// Fighters of a battle under a game manager as the room client lists them, with the helpers the
// kill and round-over rule tests share.
#include <initializer_list>
#include <string>
#include <vector>

#include "characters/body/player_root_script.h"
#include "characters/combat/player_info.h"
#include "characters/combat/team_markers.h"
#include "game/core/game_mgr.h"
#include "net/battle/msg_stream.h"
#include "runtime/ui/canvas.h"
#include "tests/characters/fight_fixture.h"

namespace chartest {

class BattleEndTest : public FightTest {
 protected:
  // The game manager with every fighter alive, on its seat in the room, named "P" + seat.
  GameMgr* Manager(std::initializer_list<PlayerRootScript*> all) {
    GameMgr* mgr = scene->AddComponent<GameMgr>();
    mgr->IsInLobby = false;
    for (PlayerRootScript* p : all) {
      p->info->id_in_room = p->syncPlayer->id;
      p->info->base_info_name = "P" + std::to_string(p->syncPlayer->id);
      mgr->characterAllList.emplace_back(p);
      mgr->characterWhoIsNotDeath.emplace_back(p);
    }
    mgr->kingShowText = rt::GameObject::Create("RoundText")->AddComponent<rt::Text>();
    return mgr;
  }
  static void OnTeam(PlayerRootScript* p, int team) {
    p->teamHolder = p->gameObject()->AddComponent<TeamKeeper>();
    p->teamHolder->id = team;
  }
  // A death without a damager.
  static void Die(PlayerRootScript* victim) { victim->health->TakeDamage(nullptr, 100); }
  static std::vector<Bytes> Custom(const RecordingBattleSession& s, CustomMsgType type) {
    std::vector<Bytes> out;
    for (const Bytes& b : OfType(s, MsgType::CUSTOM_CMD))
      if (b.size() >= 3 && b[2] == uint8_t(type)) out.push_back(b);
    return out;
  }
  // The custom load_scene_level request {map, king seat, custom map id} as sent.
  static Bytes LevelRequest(int32_t map, int32_t king) {
    Bytes b{1, uint8_t(MsgType::CUSTOM_CMD), uint8_t(CustomMsgType::load_scene_level)};
    PutInt(b, map);
    PutInt(b, king);
    for (int k = 0; k < 8; ++k) b.push_back(0);
    return b;
  }
  // The one local result record sent to the scripts ("" when none or several).
  std::string Result() const {
    const std::string prefix = "battle|_CheckBattleResultReward|";
    auto all = FiredStarting(prefix);
    return all.size() == 1 ? all[0].substr(prefix.size()) : "";
  }
};

}  // namespace chartest
