#include "apps/client/race_road.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <utility>

#include <nlohmann/json.hpp>

#include "apps/client/battle_entry.h"
#include "apps/client/battle_road.h"
#include "characters/body/player_root_script.h"
#include "characters/combat/player_info.h"
#include "foundation/config/dev_config.h"
#include "game/core/game_mgr.h"
#include "game/core/game_selector.h"
#include "game/modes/parkour_game_mgr.h"
#include "game/modes/ui_parkour_mode.h"
#include "net/battle/battle_server.h"
#include "net/battle/msg_types.h"
#include "ui/lua/lua_code_bridge.h"

namespace {

// A game-logic command of the battle stream: {1, CUSTOM_CMD, _game_logic_root_, int16 number, ...}.
bool IsGameLogic(const std::string& b, MsgTypeGameLogic what) {
  return b.size() >= 5 && uint8_t(b[1]) == uint8_t(MsgType::CUSTOM_CMD) &&
         uint8_t(b[2]) == uint8_t(CustomMsgType::_game_logic_root_) &&
         int16_t(uint16_t(uint8_t(b[3])) | uint16_t(uint8_t(b[4])) << 8) == int16_t(what);
}

}  // namespace

bool IsSpawnRequest(const std::string& b) { return IsGameLogic(b, MsgTypeGameLogic::spawn_weapon); }
int SpawnsAnnounced(const std::string& b) {
  if (b.size() < 7 || !IsGameLogic(b, MsgTypeGameLogic::spawn_weapon)) return 0;
  return std::max(0, int(int16_t(uint16_t(uint8_t(b[5])) | uint16_t(uint8_t(b[6])) << 8)));
}

namespace {

double Millis(double t) { return std::round(t * 1000) / 1000; }

// A name as printed: one that came over the wire keeps its writer's final 0 character, which
// would end the printed line there.
void Printable(std::string& name) { std::erase(name, '\0'); }

RaceRecord::Finish FinishOf(const ParkourFinalData& d) {
  RaceRecord::Finish f;
  const PlayerRootScript* p = d.who.get();
  const PlayerInfo* in = p ? p->info.get() : nullptr;
  f.seat = in ? in->id_in_room : 0;
  if (in) f.name = in->base_info_name;
  Printable(f.name);
  f.time = d.time;
  f.score = int(d.score);
  return f;
}

// Watches the race manager frame by frame: each round as its client closed it (and as a host
// finish heard later changes it), the totals at the match's end.
class RaceFlavour final : public BattleRoadFlavour {
 public:
  void ChooseModes() override {
    GameMgr::mode = BattleMode::RandomJoinOrCreate;
    GameMgr::EntryMode = BattleEntryMode::T1Parkour;
    GameSelector::map_game_mode = MapGameMode::Parkour;
  }
  void PreloadingDone() override { LuaCodeBridge::GameMgrParkourPreLoadingDone(); }

  bool AfterFrame(BattleRecord& record) override {
    ParkourGameMgr* race = ParkourGameMgr::ins();
    if (!race) return resultDone_;
    record_.roundCount = DevConfig::ParkourRoundNum();
    if (race->closedRounds != closedSeen_) {
      if (pending_) PrintPending();
      closedSeen_ = race->closedRounds;
      editsSeen_ = race->closedRoundEdits;
      TakeClosedRound(*race);
    } else if (pending_ && race->closedRoundEdits != editsSeen_) {
      editsSeen_ = race->closedRoundEdits;
      TakeClosedRound(*race);
    }
    // A host's closed round is final; another client's takes the host's finishes heard after its
    // own close until the next round starts or the match's result runs.
    if (pending_ && (BattleServer::IsHost() || !race->HasProcessCurrentRound || race->_has_process_game_result))
      PrintPending();
    if (race->_has_process_game_result && !resultDone_) {
      resultDone_ = true;
      TakeTotals(*race);
      const int unanswered = BattleServer::IsHost() ? std::max(0, requested_ - answered_) : 0;
      record_.matchWeapons = int(record.weapons.size()) + unanswered;
    }
    // The result closes the battle connection once its events are out.
    return resultDone_ && !BattleServer::IsNetwork();
  }

  // The weapons of the match: the relay keeps handing weapons out while the result shows, and
  // each client hears them until it leaves, so the lists end where the match was decided. A host
  // counts its requests still unanswered then (the relay answers them in order); another client
  // hears the host's result after the answers to every request the host made before it.
  void Heard(const std::string& bytes) override {
    if (requested_ > 0) answered_ += SpawnsAnnounced(bytes);
  }
  void Sent(const std::string& bytes) override {
    if (!resultDone_ && IsSpawnRequest(bytes)) ++requested_;
  }

  bool MatchDecided() const override { return resultDone_; }
  std::string Report(const BattleRecord&) const override { return RaceTotalsReport(record_); }
  std::string ResultJson(const std::string& battleJson) const override { return RaceResultJson(record_, battleJson); }

 private:
  void TakeClosedRound(const ParkourGameMgr& race) {
    round_ = {};
    round_.round = race.closedRoundNum;
    for (const ParkourFinalData& d : race.closedRoundDatas) round_.finishes.push_back(FinishOf(d));
    int place = 0;
    for (RaceRecord::Finish& f : round_.finishes) f.place = f.time > 0 ? ++place : 0;
    pending_ = true;
  }

  void PrintPending() {
    pending_ = false;
    std::printf("%s\n", RaceRoundLine(round_, record_.roundCount).c_str());
    std::fflush(stdout);
    record_.rounds.push_back(std::move(round_));
  }

  void TakeTotals(const ParkourGameMgr& race) {
    // As the result ranks them.
    for (const ParkourTotalFinalData& e : ParkourGameMgr::RankTotals(race._all_total_final_datas)) {
      const PlayerRootScript* p = e.who.get();
      if (!p || !p->info) continue;
      RaceRecord::Total t;
      t.seat = p->info->id_in_room;
      t.uuid = p->info->uuid();
      t.name = p->info->base_info_name;
      Printable(t.name);
      t.bot = p->IsAI;
      t.totalScore = e.totalScore;
      t.time = e.time;
      t.place = int(record_.totals.size()) + 1;
      record_.totals.push_back(std::move(t));
    }
  }

  RaceRecord record_;
  // The round closed last, until it is final.
  RaceRecord::Round round_;
  bool pending_ = false;
  int32_t closedSeen_ = 0, editsSeen_ = 0;
  // Weapon spawns this client asked for before the match's result, and announcements heard since
  // its first request.
  int requested_ = 0, answered_ = 0;
  bool resultDone_ = false;
};

}  // namespace

std::string RaceRoundLine(const RaceRecord::Round& round, int roundCount) {
  std::string line = "race: round " + std::to_string(round.round) + "/" + std::to_string(roundCount) + ":";
  std::string clock;
  for (size_t i = 0; i < round.finishes.size(); ++i) {
    const RaceRecord::Finish& f = round.finishes[i];
    line += i ? ", " : " ";
    if (f.place > 0) {
      UIParkourMode::TimeText(float(f.time), clock);
      line += std::to_string(f.place) + ". " + f.name + " " + clock;
    } else {
      line += f.name + " Failed";
    }
    line += " +" + std::to_string(f.score);
  }
  return line;
}

std::string RaceTotalsReport(const RaceRecord& r) {
  std::string out, clock;
  for (const RaceRecord::Total& t : r.totals) {
    UIParkourMode::TimeText(float(t.time), clock);
    out += (out.empty() ? "" : "\n") + std::string("race: place ") + std::to_string(t.place) + ": " + t.name +
           (t.bot ? " (bot" : " (player") + ", seat " + std::to_string(t.seat) + "), " + std::to_string(t.totalScore) +
           (t.totalScore == 1 ? " point, " : " points, ") + clock;
  }
  return out;
}

std::string RaceResultJson(const RaceRecord& r, const std::string& battleJson) {
  using J = nlohmann::ordered_json;
  J j = J::parse(battleJson, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return battleJson;
  J race;
  race["rounds"] = J::array();
  for (const RaceRecord::Round& round : r.rounds) {
    J finishes = J::array();
    for (const RaceRecord::Finish& f : round.finishes)
      finishes.push_back({{"seat", f.seat}, {"place", f.place}, {"time", Millis(f.time)}, {"score", f.score}});
    race["rounds"].push_back({{"round", round.round}, {"finishes", std::move(finishes)}});
  }
  race["totals"] = J::array();
  for (const RaceRecord::Total& t : r.totals)
    race["totals"].push_back({{"seat", t.seat},
                              {"uuid", t.uuid},
                              {"totalScore", t.totalScore},
                              {"time", Millis(t.time)},
                              {"place", t.place}});
  j["race"] = std::move(race);
  if (J* weapons = j.contains("weapons") ? &j["weapons"] : nullptr;
      weapons && weapons->is_array() && r.matchWeapons >= 0 && weapons->size() > size_t(r.matchWeapons))
    weapons->erase(weapons->begin() + r.matchWeapons, weapons->end());
  return j.dump(2, ' ', false, J::error_handler_t::replace) + "\n";
}

std::shared_ptr<BattleRoadFlavour> MakeRaceFlavour() { return std::make_shared<RaceFlavour>(); }

int RunRaceRoad(const RoadRun& run) { return RunBattleRoadWith(run, MakeRaceFlavour(), "race"); }
