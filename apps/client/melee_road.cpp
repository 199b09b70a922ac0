/*
 * Runs the wild melee and its pk variant on the common battle road, with one flavour class whose
 * flag picks the modes. While the battle runs, the flavour fills a MeleeRecord from two sides: the
 * manager's lives table, read after each frame, and the raw messages sent and heard. When the
 * round is over it takes the ranks once and sorts the players by them. The free functions below
 * turn that record into report lines, places and extra JSON, and the places rely on that sorted
 * order.
 */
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
#include "net/battle/msg_types.h"
#include "ui/lua/lua_code_bridge.h"

namespace {

// Watches the lives table while the battle runs and takes the ranks at the round's end.
class MeleeFlavour final : public BattleRoadFlavour {
 public:
  explicit MeleeFlavour(bool pk) {
    record_.pk = pk;
    // Room for a whole round's flow: noting it takes nothing in the steady frames.
    record_.revivals.reserve(kFlowReserved);
    record_.blackHoleKills.reserve(kFlowReserved);
  }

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
    // Comparing sizes is enough to notice newcomers without searching for each uuid in each frame;
    // TakePlayers then adds only those not yet recorded.
    if (!melee) return false;
    // The players are known once their data went to the scripts; lives change at deaths only.
    if (record_.players.size() != melee->m_role_heartDic.size()) TakePlayers(*melee);
    // Matched by uuid and not by position, as the table has its own order and the players are
    // re-sorted once ranked.
    for (MeleeRecord::Player& p : record_.players)
      for (const auto& [uuid, lives] : melee->m_role_heartDic)
        if (uuid == p.uuid) p.lives = lives;
    // The latch makes this happen once, though the manager's flag may stay set for many frames.
    // Players with equal ranks keep the order they were recorded in.
    if (melee->has_run_game_round_over && !ranked_) {
      ranked_ = true;
      for (MeleeRecord::Player& p : record_.players) p.rank = melee->GetRank(p.uuid);
      std::stable_sort(record_.players.begin(), record_.players.end(),
                       [](const auto& a, const auto& b) { return a.rank < b.rank; });
    }
    return false;
  }

  void Heard(const std::string& bytes) override { record_.Note(bytes, false); }
  void Sent(const std::string& bytes) override { record_.Note(bytes, true); }

  // The printed and written places follow the ranks (the event gave only the local one's).
  void Complete(BattleRecord& record) override {
    // An empty list means there is no full ranking to go by, as in a pk round, and the battle's
    // own places then stand.
    if (std::vector<int> places = MeleeRankedPlaces(record_); !places.empty()) record.places = std::move(places);
  }
  std::string Report(const BattleRecord&) const override {
    const std::string ranks = MeleeRanksReport(record_);
    return MeleeFlowReport(record_) + (ranks.empty() ? "" : "\n" + ranks);
  }
  std::string ResultJson(const std::string& battleJson) const override { return MeleeResultJson(record_, battleJson); }

 private:
  // Adds the players that are in the lives table but not yet in the record. Seat, name and bot
  // flag come from the character with the same uuid and are looked up only at this moment; a
  // player without such a character is still recorded, with lives alone.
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
            // A name from the wire keeps its writer's final 0 character, which would cut the line.
            std::erase(p.name, '\0');
            p.bot = c->IsAI;
            break;
          }
      record_.players.push_back(std::move(p));
    }
  }

  static constexpr size_t kFlowReserved = 128;
  MeleeRecord record_;
  bool ranked_ = false;
};

// A little-endian value of `n` bytes at `at`.
uint64_t Field(const std::string& b, size_t at, size_t n) {
  // The bytes 2C 01 00 00 give 0x2C + (0x01 << 8) = 300. The cast to uint8_t comes first because a
  // plain char may be negative and would spread its sign over the higher bytes. There is no bounds
  // check here: the caller makes sure that `at + n` is within the message.
  uint64_t v = 0;
  for (size_t k = 0; k < n; ++k) v |= uint64_t(uint8_t(b[at + k])) << (8 * k);
  return v;
}

std::string Count(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// Counts what matters to the report from one raw message, whose type is in its second byte. Other
// types and messages too short for their fields are passed over, so the size tests must keep step
// with the offsets read.
void MeleeRecord::Note(const std::string& b, bool sent) {
  if (b.size() < 2) return;
  const uint8_t type = uint8_t(b[1]);
  // Revivals and black-hole kills come from the host: its own sends, the others' receipts.
  if (type == uint8_t(MsgType::GAME_PLAYER_RELIVE) && b.size() >= 7) {
    // The seat is byte 2 and the point bytes 3 to 6, hence at least 7 bytes. The cast to int32_t
    // brings back the sign: FF FF FF FF is read as -1.
    revivals.push_back({int(uint8_t(b[2])), int32_t(Field(b, 3, 4))});
  } else if (type == uint8_t(MsgType::GAME_BLACKHOLE_KILL_SOMEONE) && b.size() >= 14) {
    // Eight bytes of uuid from 2 and four of dead time from 10, hence at least 14.
    blackHoleKills.push_back({int64_t(Field(b, 2, 8)), int32_t(Field(b, 10, 4))});
  } else if (type == uint8_t(MsgType::CUSTOM_CMD) && b.size() >= 3) {
    const uint8_t custom = uint8_t(b[2]);
    // Direction tells the two apart: the forced end counts only when this client sent it, the
    // round's end only when it was received.
    if (sent && custom == uint8_t(CustomMsgType::game_round_over_force)) ++roundOverAsked;
    if (!sent && custom == uint8_t(CustomMsgType::game_round_over)) ++roundOverHeard;
  }
}

std::string MeleeFlowReport(const MeleeRecord& r) {
  return std::string(r.pk ? "pk" : "melee") + ": " + Count(r.revivals.size(), "revival", "revivals") + ", " +
         Count(r.blackHoleKills.size(), "black-hole kill", "black-hole kills") + "; the round's end asked " +
         Count(size_t(r.roundOverAsked), "time", "times") + ", heard " + Count(size_t(r.roundOverHeard), "time", "times");
}

// One line for each ranked player, in the record's order, such as "melee: rank 1: X (bot, seat 2),
// 3 lives left". Unranked players are left out, and with none ranked the text is empty, on which
// Report relies to add no blank line.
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

// Gives the seats from best to worst, all or nothing: one player without a rank, or a pk round,
// yields an empty list. Players on seats 3, 1 and 2 with ranks 1, 2 and 3 give {3, 1, 2}. The
// order is taken from the record, so the players must be sorted by rank already.
std::vector<int> MeleeRankedPlaces(const MeleeRecord& r) {
  std::vector<int> places;
  if (r.pk || r.players.empty() ||
      !std::all_of(r.players.begin(), r.players.end(), [](const auto& p) { return p.rank > 0; }))
    return places;
  for (const MeleeRecord::Player& p : r.players) places.push_back(p.seat);  // best rank first
  return places;
}

// Adds the melee's findings to the battle's own result. Text that does not parse, or has no
// "players" array, is returned as it came; parsing is told not to throw, so this is the only sign
// of bad input. The ordered type keeps the battle's keys in their order, with new ones after them.
std::string MeleeResultJson(const MeleeRecord& r, const std::string& battleJson) {
  using J = nlohmann::ordered_json;
  J j = J::parse(battleJson, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("players") || !j["players"].is_array()) return battleJson;
  const std::vector<int> places = MeleeRankedPlaces(r);
  const bool ranked = !places.empty();
  for (J& player : j["players"]) {
    if (!player.is_object() || !player.contains("seat")) continue;
    const int seat = player["seat"].get<int>();
    // Seats join the two lists. A seat unknown to the record keeps its entry as the battle wrote
    // it, and "place" is replaced only with a full ranking, so that it agrees with "places" below.
    for (const MeleeRecord::Player& p : r.players)
      if (p.seat == seat) {
        player["lives"] = p.lives;
        player["rank"] = p.rank;
        if (ranked) player["place"] = p.rank;
      }
  }
  if (ranked) j["places"] = places;
  J flow = J::object();
  flow["revivals"] = J::array();
  for (const MeleeRecord::Revival& v : r.revivals) flow["revivals"].push_back({{"seat", v.seat}, {"point", v.point}});
  flow["black_hole_kills"] = J::array();
  for (const MeleeRecord::BlackHoleKill& k : r.blackHoleKills)
    flow["black_hole_kills"].push_back({{"uuid", k.uuid}, {"dead_time", k.deadTime}});
  flow["round_over_asked"] = r.roundOverAsked;
  flow["round_over_heard"] = r.roundOverHeard;
  j["melee"] = std::move(flow);
  // With the replace handler, bytes that are not valid UTF-8 are substituted, where the default
  // would throw and lose the whole result.
  return j.dump(2, ' ', false, J::error_handler_t::replace) + "\n";
}

std::shared_ptr<BattleRoadFlavour> MakeMeleeFlavour(bool pk) { return std::make_shared<MeleeFlavour>(pk); }

int RunWildRoad(const RoadRun& run) { return RunBattleRoadWith(run, MakeMeleeFlavour(false), "wild"); }
int RunPkRoad(const RoadRun& run) { return RunBattleRoadWith(run, MakeMeleeFlavour(true), "pk"); }
