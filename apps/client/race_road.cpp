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
#include "ui/lua/lua_code_bridge.h"

namespace {

double Millis(double t) { return std::round(t * 1000) / 1000; }

// A name as printed: one that came over the wire keeps its writer's final 0 character, which
// would end the printed line there.
void Printable(std::string& name) { std::erase(name, '\0'); }

// Into `f` in place: a kept entry's name reuses its buffer.
void CopyFinish(const ParkourFinalData& d, RaceRecord::Finish& f) {
  const PlayerRootScript* p = d.who.get();
  const PlayerInfo* in = p ? p->info.get() : nullptr;
  f.seat = in ? in->id_in_room : 0;
  if (in)
    f.name.assign(in->base_info_name);
  else
    f.name.clear();
  Printable(f.name);
  f.place = 0;
  f.time = d.time;
  f.score = int(d.score);
}

RaceRecord::Finish FinishOf(const ParkourFinalData& d) {
  RaceRecord::Finish f;
  CopyFinish(d, f);
  return f;
}

// Watches the race manager frame by frame: the round's finishes as they come, the round's end,
// the totals at the match's end.
std::vector<RaceRecord::Finish> KeptFinishes() {
  constexpr size_t kSeats = 8, kNameRoom = 64;
  std::vector<RaceRecord::Finish> kept(kSeats);
  for (RaceRecord::Finish& f : kept) f.name.reserve(kNameRoom);
  return kept;
}

class RaceFlavour final : public BattleRoadFlavour {
 public:
  void ChooseModes() override {
    GameMgr::mode = BattleMode::RandomJoinOrCreate;
    GameMgr::EntryMode = BattleEntryMode::T1Parkour;
    GameSelector::map_game_mode = MapGameMode::Parkour;
  }
  void PreloadingDone() override { LuaCodeBridge::GameMgrParkourPreLoadingDone(); }

  bool AfterFrame(BattleRecord&) override {
    ParkourGameMgr* race = ParkourGameMgr::ins();
    if (!race) return resultDone_;
    record_.roundCount = DevConfig::ParkourRoundNum();
    if (!race->HasProcessCurrentRound) {
      roundEndSeen_ = false;
      // Entries are only appended while the round runs: copied when one comes.
      // The kept entries are overwritten, never freed: a finish in steady play allocates nothing.
      const auto& finals = race->_all_final_datas;
      if (finishCount_ != finals.size()) {
        if (finishes_.size() < finals.size()) finishes_.resize(finals.size());
        for (size_t i = 0; i < finals.size(); ++i) CopyFinish(finals[i], finishes_[i]);
        finishCount_ = finals.size();
      }
    } else if (!roundEndSeen_) {
      roundEndSeen_ = true;
      RoundEnded(*race);
    }
    if (race->_has_process_game_result && !resultDone_) {
      resultDone_ = true;
      TakeTotals(*race);
    }
    // The result closes the battle connection once its events are out.
    return resultDone_ && !BattleServer::IsNetwork();
  }

  bool MatchDecided() const override { return resultDone_; }
  std::string Report(const BattleRecord&) const override { return RaceTotalsReport(record_); }
  std::string ResultJson(const std::string& battleJson) const override { return RaceResultJson(record_, battleJson); }

 private:
  void RoundEnded(const ParkourGameMgr& race) {
    RaceRecord::Round round;
    // The manager has counted on to the next round already.
    round.round = race.RoundNum - 1;
    // At the match's end the list stays, non-finishers included; otherwise it was emptied for the
    // next round and the last frame's finishes are what the round had.
    if (!race._all_final_datas.empty()) {
      for (const ParkourFinalData& d : race._all_final_datas) round.finishes.push_back(FinishOf(d));
    } else {
      round.finishes.assign(finishes_.begin(), finishes_.begin() + std::ptrdiff_t(finishCount_));
      if (GameMgr* mgr = GameMgr::ins())
        for (const auto& ref : mgr->characterAllList) {
          const PlayerRootScript* p = ref.get();
          if (!p || !p->info) continue;
          const int seat = p->info->id_in_room;
          if (std::none_of(round.finishes.begin(), round.finishes.end(),
                           [seat](const auto& f) { return f.seat == seat; }))
            round.finishes.push_back({seat, p->info->base_info_name, 0, 0, 0});
        }
      for (RaceRecord::Finish& f : round.finishes) Printable(f.name);
    }
    // A finish in the frame that ends the round is in no frame's list: the totals' points tell it.
    for (const ParkourTotalFinalData& e : race._all_total_final_datas) {
      const PlayerRootScript* p = e.who.get();
      if (!p || !p->info) continue;
      const int seat = p->info->id_in_room;
      const auto [lastScore, lastTime] = totalsBefore_[seat];
      totalsBefore_[seat] = {e.totalScore, e.time};
      auto f =
          std::find_if(round.finishes.begin(), round.finishes.end(), [seat](const auto& x) { return x.seat == seat; });
      if (e.totalScore <= lastScore || (f != round.finishes.end() && f->time > 0)) continue;
      RaceRecord::Finish late{seat, p->info->base_info_name, 0, double(e.time - lastTime), e.totalScore - lastScore};
      Printable(late.name);
      if (f != round.finishes.end()) round.finishes.erase(f);
      const auto firstOther =
          std::find_if(round.finishes.begin(), round.finishes.end(), [](const auto& x) { return x.time <= 0; });
      round.finishes.insert(firstOther, std::move(late));
    }
    int place = 0;
    for (RaceRecord::Finish& f : round.finishes) f.place = f.time > 0 ? ++place : 0;
    std::printf("%s\n", RaceRoundLine(round, record_.roundCount).c_str());
    std::fflush(stdout);
    record_.rounds.push_back(std::move(round));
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
  // The running round's finishes so far: the first `finishCount_` entries, made with room for a
  // full room's names.
  std::vector<RaceRecord::Finish> finishes_ = KeptFinishes();
  size_t finishCount_ = 0;
  // Each seat's total points and time at the last round's end.
  std::map<int, std::pair<int, float>> totalsBefore_;
  bool roundEndSeen_ = false;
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
  return j.dump(2, ' ', false, J::error_handler_t::replace) + "\n";
}

std::shared_ptr<BattleRoadFlavour> MakeRaceFlavour() { return std::make_shared<RaceFlavour>(); }

int RunRaceRoad(const RoadRun& run) { return RunBattleRoadWith(run, MakeRaceFlavour(), "race"); }
