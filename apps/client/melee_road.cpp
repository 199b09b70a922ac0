#include "apps/client/melee_road.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

#include <nlohmann/json.hpp>

#include "apps/client/battle_entry.h"
#include "apps/client/battle_road.h"
#include "characters/body/player_root_script.h"
#include "characters/combat/player_info.h"
#include "game/core/game_mgr.h"
#include "game/core/game_selector.h"
#include "game/modes/wild_melee_mgr.h"
#include "ui/lua/lua_code_bridge.h"

namespace {

// Watches the lives table while the battle runs and takes the ranks at the round's end.
class MeleeFlavour final : public BattleRoadFlavour {
 public:
  explicit MeleeFlavour(bool pk) { record_.pk = pk; }

  void ChooseModes() override {
    GameMgr::mode = record_.pk ? BattleMode::T1PK : BattleMode::T1WildMelee;
    GameMgr::EntryMode = record_.pk ? BattleEntryMode::T1MeleePK : BattleEntryMode::T1WildMelee;
    GameSelector::map_game_mode = MapGameMode::Normal;
  }
  void PreloadingDone() override {
    if (record_.pk)
      LuaCodeBridge::GameMgrMeleePKPreLoadingDone();
    else
      LuaCodeBridge::GameMgrTeam1PreLoadingDone();
  }

  bool AfterFrame(BattleRecord&) override {
    WildMeleeMgr* melee = WildMeleeMgr::ins();
    if (!melee) return false;
    // The players are known once their data went to the scripts; lives change at deaths only.
    if (record_.players.size() != melee->m_role_heartDic.size()) TakePlayers(*melee);
    for (MeleeRecord::Player& p : record_.players)
      for (const auto& [uuid, lives] : melee->m_role_heartDic)
        if (uuid == p.uuid) p.lives = lives;
    if (melee->has_run_game_round_over && !ranked_) {
      ranked_ = true;
      for (MeleeRecord::Player& p : record_.players) p.rank = melee->GetRank(p.uuid);
      std::stable_sort(record_.players.begin(), record_.players.end(),
                       [](const auto& a, const auto& b) { return a.rank < b.rank; });
    }
    return false;
  }

  std::string Report(const BattleRecord&) const override { return MeleeRanksReport(record_); }
  std::string ResultJson(const std::string& battleJson) const override { return MeleeResultJson(record_, battleJson); }

 private:
  void TakePlayers(const WildMeleeMgr& melee) {
    GameMgr* mgr = GameMgr::ins();
    for (const auto& entry : melee.m_role_heartDic) {
      const std::string& uuid = entry.first;
      const int lives = entry.second;
      if (std::any_of(record_.players.begin(), record_.players.end(), [&](const auto& p) { return p.uuid == uuid; }))
        continue;
      MeleeRecord::Player p;
      p.uuid = uuid;
      p.lives = lives;
      if (mgr)
        for (const auto& ref : mgr->characterAllList)
          if (const PlayerRootScript* c = ref.get(); c && c->info && c->info->uuid() == uuid) {
            p.seat = c->info->id_in_room;
            p.name = c->info->base_info_name;
            p.bot = c->IsAI;
            break;
          }
      record_.players.push_back(std::move(p));
    }
  }

  MeleeRecord record_;
  bool ranked_ = false;
};

}  // namespace

std::string MeleeRanksReport(const MeleeRecord& r) {
  std::string out;
  for (const MeleeRecord::Player& p : r.players) {
    if (p.rank <= 0) continue;
    out += (out.empty() ? "" : "\n") + std::string(r.pk ? "pk" : "melee") + ": rank " + std::to_string(p.rank) + ": " +
           p.name + (p.bot ? " (bot" : " (player") + ", seat " + std::to_string(p.seat) + "), " +
           std::to_string(p.lives) + (p.lives == 1 ? " life left" : " lives left");
  }
  return out;
}

std::string MeleeResultJson(const MeleeRecord& r, const std::string& battleJson) {
  using J = nlohmann::ordered_json;
  J j = J::parse(battleJson, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("players") || !j["players"].is_array()) return battleJson;
  for (J& player : j["players"]) {
    if (!player.is_object() || !player.contains("seat")) continue;
    const int seat = player["seat"].get<int>();
    for (const MeleeRecord::Player& p : r.players)
      if (p.seat == seat) {
        player["lives"] = p.lives;
        player["rank"] = p.rank;
      }
  }
  return j.dump(2, ' ', false, J::error_handler_t::replace) + "\n";
}

std::shared_ptr<BattleRoadFlavour> MakeMeleeFlavour(bool pk) { return std::make_shared<MeleeFlavour>(pk); }

int RunWildRoad(const RoadRun& run) { return RunBattleRoadWith(run, MakeMeleeFlavour(false), "wild"); }
int RunPkRoad(const RoadRun& run) { return RunBattleRoadWith(run, MakeMeleeFlavour(true), "pk"); }
