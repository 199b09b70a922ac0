/*
 * Reports on the boss levels of a battle while they are played, as a flavour plugged into the
 * shared battle road. The road drives the battle; the flavour picks the team modes, passes the end
 * of preloading to the Lua bridge and compares the game manager's state with what it last told.
 * Only differences are printed, so its memory has to be cleared at each new level.
 */
#include "apps/client/boss_road.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "apps/client/battle_entry.h"
#include "apps/client/battle_road.h"
#include "characters/body/player_root_script.h"
#include "characters/combat/player_health.h"
#include "characters/combat/player_info.h"
#include "game/core/game_mgr.h"
#include "game/core/game_selector.h"
#include "maps/objects/map_object_boss3.h"
#include "ui/lua/lua_code_bridge.h"

namespace {

const char* BossTypeName(BossType type) {
  switch (type) {
    case BossType::_3V1:
      return "the hat level (three against the boss)";
    case BossType::_4VNPC:
      return "the boss object level (four against it)";
    default:
      return "no boss";
  }
}

// Gives "?" for a missing character or one without info, else for example "Tom (bot, seat 3)".
std::string Who(const PlayerRootScript* p) {
  const PlayerInfo* in = p ? p->info.get() : nullptr;
  if (!in) return "?";
  return in->base_info_name + (p->IsAI ? " (bot, seat " : " (player, seat ") + std::to_string(in->id_in_room) + ")";
}

// Follows the boss of each level: its type, the forms the characters take, the outcome.
class BossFlavour final : public BattleRoadFlavour {
 public:
  void ChooseModes() override {
    GameMgr::mode = BattleMode::Team1;
    GameMgr::EntryMode = BattleEntryMode::T1Melee;
    GameSelector::map_game_mode = MapGameMode::Normal;
  }
  void PreloadingDone() override { LuaCodeBridge::GameMgrTeam1PreLoadingDone(); }

  // Only watches: the record is left untouched and the answer is false on each path.
  bool AfterFrame(BattleRecord&) override {
    GameMgr* mgr = GameMgr::ins();
    if (!mgr) return false;
    const int level = mgr->mLoadMapInfo.mapIndex;
    // Without this reset a seat that was the boss in two levels running would be told once, and
    // ended_ would swallow the second level's outcome.
    if (level != level_) {
      level_ = level;
      told_ = BossType::_None;
      forms_.clear();
      ended_ = false;
    }
    if (mgr->_BossType != told_) {
      told_ = mgr->_BossType;
      Say("level " + std::to_string(level) + ": " + BossTypeName(told_));
    }
    for (const auto& ref : mgr->characterAllList) {
      const PlayerRootScript* p = ref.get();
      if (!p || !p->info) continue;
      // The boss flies; a challenger has the boss table's extra bars.
      const int form = p->flyAble ? 2 : (p->health && p->health->curBloodBars > 1 ? 1 : 0);
      // A seat met for the first time starts at 0, so a plain character prints nothing. A return
      // to plain is stored silently, and a later change from 0 to 2 is told again.
      int& seen = forms_[p->info->id_in_room];
      if (form == seen) continue;
      seen = form;
      if (form == 2) Say("level " + std::to_string(level) + ": " + Who(p) + " is the boss");
      if (form == 1) Say("level " + std::to_string(level) + ": " + Who(p) + " is a challenger");
    }
    // told_ was brought up to date earlier in this same call, so the outcome is worded for the
    // current boss type.
    if (mgr->has_run_game_round_over && !ended_) {
      ended_ = true;
      std::string outcome;
      if (told_ == BossType::_3V1) {
        const PlayerRootScript* boss = mgr->BossController.get();
        // A boss character without info counts as alive, so it falls through to the boss's win.
        outcome = !boss ? "nobody took the hat" : boss->info && boss->info->isNotAlive ? "the challengers beat the boss"
                                                                                        : "the boss won";
      } else if (told_ == BossType::_4VNPC) {
        outcome = mgr->_BossHasDie ? "the boss object fell" : "the boss object won";
      } else {
        outcome = "a level without a boss";
      }
      Say("level " + std::to_string(level) + ": " + outcome);
    }
    return false;
  }

 private:
  static void Say(const std::string& line) {
    std::printf("boss: %s\n", line.c_str());
    std::fflush(stdout);
  }
  int level_ = 0;
  BossType told_ = BossType::_None;
  std::map<int, int> forms_;  // seat -> 0 plain, 1 challenger, 2 boss
  bool ended_ = false;
};

}  // namespace

int RunBossRoad(const RoadRun& run) { return RunBattleRoadWith(run, std::make_shared<BossFlavour>(), "boss"); }
