// The end of a battle: the host's final statistics, every client's own result for the scripts,
// the frozen characters, the ending effect and, 3 s later, the result panel of the mode with one
// event per player; the statistics and reward messages that fill the players' records.
#include <algorithm>
#include <charconv>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "account/bridge/voice_mgr.h"
#include "app/resources/effects_loader.h"
#include "app/scene/destroy_when_scene_changed.h"
#include "characters/body/player_root_script.h"
#include "characters/combat/player_info.h"
#include "foundation/config/dev_config.h"
#include "foundation/config/static_data.h"
#include "foundation/containers/hash_table.h"
#include "foundation/containers/json.h"
#include "foundation/core/events.h"
#include "game/core/game_mgr.h"
#include "game/core/game_selector.h"
#include "game/modes/battle_map_statistic.h"
#include "game/modes/wild_melee_mgr.h"
#include "maps/objects/map_object_boss3.h"
#include "net/battle/battle_server.h"
#include "net/battle/msg_stream.h"
#include "net/battle/multi_player_mgr.h"
#include "net/battle/syncable_player.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/camera.h"
#include "ui/lua/lua_code_bridge.h"
#include "ui/lua/lua_mgr.h"

namespace {

using Params = Base::Events::Params;

// Closes a battle once and turns the characters' records into ranks, reward checks and interface
// events for the scripts. SyncGameRoundOver freezes the characters and starts a delayed routine
// that opens the panel and fills it, while the host also sends the statistics that other machines
// read back into their records. RankResults is the common source of places for the rewards, the
// advertisement check and the reward box. The player and team numbers taken by
// CheckPlayerNumFirstRoundOver feed the later totals and end flags, so that count has to come
// first. Two flags, has_run_game_round_over and has_check_battle_result_reward, keep the round
// over and the reward check from running twice.
void Fire(const char* group, const char* name, Params params = {}) {
  Base::Events::ins()->FireLua(group, name, params);
}

// Must equal the bytes that ReadStatistics consumes, without the id byte before them; otherwise
// skipping one unknown player shifts every record after it.
constexpr int kStatisticsRecordBytes = 40;

// The static fallback keeps the returned reference valid when no uuid is set.
const std::string& AccountUuid() {
  static const std::string none;
  return StaticData::uuid ? *StaticData::uuid : none;
}

// Modes whose local result is computed at the round over (and again on a late statistics message).
bool ResultMode(BattleMode mode) {
  switch (mode) {
    case BattleMode::RandomJoinOrCreate:
    case BattleMode::Team2V2:
    case BattleMode::Team1:
    case BattleMode::T1WildMelee:
    case BattleMode::T1PK:
      return true;
    default:
      return false;
  }
}

bool WildMeleeMode(BattleMode mode) { return mode == BattleMode::T1WildMelee || mode == BattleMode::T1PK; }

// The wild-melee manager's place of `uuid`; 1 without the manager.
int WildMeleePlace(const std::string& uuid) {
  WildMeleeMgr* melee = WildMeleeMgr::ins();
  return melee ? melee->GetRank(uuid) : 1;
}

// The local character: the registered one, else the one with the account's uuid.
PlayerInfo* LocalInfo(const std::vector<PlayerInfo*>& infos) {
  // When a registered character exists its record is returned even if null; the uuid search is not
  // tried then.
  if (PlayerRootScript* self = PlayerRootScript::self()) return self->info.get();
  for (PlayerInfo* in : infos)
    if (in->uuid() == AccountUuid()) return in;
  return nullptr;
}

template <class Comparer>
void SortBy(std::vector<PlayerInfo*>& infos, const Comparer& c) {
  // A stable sort keeps characters that compare equal in their incoming order, so repeated
  // rankings of the same list agree.
  std::stable_sort(infos.begin(), infos.end(), [&c](PlayerInfo* x, PlayerInfo* y) { return c.Compare(x, y) < 0; });
}

// The shortest text that reads back as `v` ("1.5", "0").
std::string FloatText(float v) {
  // 32 characters are ample for the shortest form of a float, so the "0" fallback is only a guard.
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

void FreezeCharacter(PlayerRootScript* p) {
  // The `true` takes in inactive children as well, so a body part enabled later is already frozen.
  for (rt::Rigidbody* rb : p->gameObject()->GetComponentsInChildren<rt::Rigidbody>(true)) rb->SetIsKinematic(true);
  if (SyncablePlayer* sync = p->syncPlayer.get()) sync->SetActive(false);
}

}  // namespace

// The records of every character that has one, in result order (best last), with the score ranks
// (walking from the end, each new score takes the next rank: equal scores share it).
struct GameMgr::ResultRanks {
  // Borrowed pointers into the characters' records: use the ranks at once and do not keep them
  // across a wait.
  std::vector<PlayerInfo*> sorted;
  std::map<int, int> scoreRank;
  PlayerInfo* local = nullptr;
  // How many records have a score of exactly 0, the local player's included.
  int zero = 0;

  // The place of `in` by the mode's rule.
  int PlaceOf(const PlayerInfo* in) const {
    // The sorted modes give every record its own place, while the default rule lets equal scores
    // share one. With four records, index 3 is place 1 and index 0 is place 4.
    switch (GameMgr::mode) {
      case BattleMode::CreateOrJoinRoom:
      case BattleMode::Team2V2:
      case BattleMode::Team1:
      case BattleMode::T1PK: {
        for (size_t i = 0; i < sorted.size(); ++i)
          if (sorted[i]->uuid() == in->uuid()) return int(sorted.size() - i);
        return 1;
      }
      case BattleMode::T1WildMelee:
        return WildMeleePlace(in->uuid());
      default: {
        auto it = scoreRank.find(in->score);
        return it == scoreRank.end() ? 1 : it->second;
      }
    }
  }
};

// Collects the characters that have a record, sorts them by the mode's comparer and numbers the
// scores from the best end. Nothing is cached, so each call reflects the records as they are now.
GameMgr::ResultRanks GameMgr::RankResults() const {
  ResultRanks r;
  for (const auto& ref : characterAllList)
    if (PlayerRootScript* p = ref.get(); p && p->info) r.sorted.push_back(p->info.get());
  for (PlayerInfo* in : r.sorted)
    if (in->score == 0) ++r.zero;
  r.local = LocalInfo(r.sorted);
  switch (mode) {
    case BattleMode::CreateOrJoinRoom:
    case BattleMode::Team2V2:
    case BattleMode::Team1:
      SortBy(r.sorted, PlayerInfo::_CompareompareScoreDeathUUID);
      break;
    case BattleMode::T1PK:
      SortBy(r.sorted, PlayerInfo::_CompareDeath);
      break;
    default:
      SortBy(r.sorted, PlayerInfo::_ComparerScore);
      break;
  }
  int rank = 0;
  // Scores sorted as 0, 5, 8, 8 give 8 rank 1, 5 rank 2 and 0 rank 3; the second 8 is already in
  // the map and uses up no rank.
  for (auto it = r.sorted.rbegin(); it != r.sorted.rend(); ++it)
    if (!r.scoreRank.count((*it)->score)) r.scoreRank[(*it)->score] = ++rank;
  return r;
}

// Runs its body once per battle. The order matters: king counters are settled before the
// statistics go out, and the result panel waits in a routine until the characters are frozen.
// Error display is switched off before the guard, so a repeated call still does that much.
void GameMgr::SyncGameRoundOver(bool forceGameOver) {
  BattleServer::SetDoNotShowNetError();
  if (has_run_game_round_over) return;
  VoiceMgr::DestroyVoiceMgr();
  has_run_game_round_over = true;
  time_delay_disconnected = rt::Time::realtimeSinceStartup();
  PlayerRootScript* boss = BossController.get();
  if (mode == BattleMode::Team1 && _BossType == BossType::_3V1 && boss) {
    // The list can hold references to destroyed characters, so live ones are counted instead of
    // using its size. With two left the boss call is made, with one it is not.
    const auto alive = std::count_if(characterWhoIsNotDeath.begin(), characterWhoIsNotDeath.end(),
                                     [](const rt::Ref<PlayerRootScript>& r) { return bool(r); });
    if (alive > 1) KingOfNormalBattle(boss);
  }
  // A client forced to end a wild-melee mode enters here too, but SendGameStatisticsSync returns
  // at once for it, so it only computes its own result.
  if (BattleServer::IsHost() || (forceGameOver && WildMeleeMode(mode))) {
    MultiPlayerMgr* room = MultiPlayerMgr::ins();
    if (room && room->lastLoadMapInfo && mode != BattleMode::Team2V2) {
      const int king = room->lastLoadMapInfo->kingId;
      for (const auto& ref : characterAllList) {
        PlayerInfo* in = ref ? ref->info.get() : nullptr;
        if (!in) continue;
        if (in->id_in_room == king) {
          // The first counter is a streak and the second a running total: a player at 2 and 5 goes
          // to 3 and 6 as king, or to 0 and 5 otherwise.
          ++in->king_ids_num;
          ++in->king_ids_num_total;
        } else {
          in->king_ids_num = 0;
        }
        in->SyncKingType();
      }
    }
    SendGameStatisticsSync();
    if (ResultMode(mode)) _CheckBattleResultReward();
  }
  for (const auto& ref : characterAllList)
    if (PlayerRootScript* p = ref.get()) FreezeCharacter(p);
  // Team1 ends differently by boss type. Without a boss, or with a 3V1 boss that is gone, the
  // plain ending effect plays; a surviving boss wins; whatever is left, such as a beaten 4VNPC
  // boss, only uploads the statistic.
  if (mode == BattleMode::Team1) {
    if (_BossType == BossType::_None || (_BossType == BossType::_3V1 && !boss))
      ShowGameOverEffect();
    else if (_BossType == BossType::_3V1)
      BossWins();
    // A four-against-NPC boss still standing with its level object won the battle.
    else if (_BossType == BossType::_4VNPC && !_BossHasDie && MapObjectBoss3::ins())
      BossWins();
    else
      UploadBattleStatistic();
  } else if (!WildMeleeMode(mode)) {
    ShowGameOverEffect();
  }
  StartRoutine(DelaySyncGameRoundOver(3, false));
  if (mode == BattleMode::CreateOrJoinRoom) UploadBattleStatistic();
  StaticData::ClearAIData();
}

void GameMgr::BossWins() {
  Fire("uib", "BossSpecialLevelBossWin");
  BattleMapStatisticBossWin();
  UploadBattleStatistic();
}

void GameMgr::ShowGameOverEffect() {
  // Language 0 takes the plain asset and every other value the _EN one.
  LoadEffect(DevConfig::LocalLanguage() != 0 ? "Effects_gameover_EN" : "Effects_gameover");
}

void GameMgr::LoadEffect(const std::string& effectName) {
  EffectsLoader* loader = EffectsLoader::ins();
  rt::GameObject* effect = loader ? loader->LoadBattle(effectName, nullptr, true) : nullptr;
  if (!effect) return;
  // Attached before the camera test, so the effect is tied to the scene's lifetime even when there
  // is no camera to follow.
  effect->AddComponent<DestroyWhenSceneChanged>();
  rt::Camera* camera = rt::Camera::main();
  if (!camera) return;
  rt::Transform* t = effect->transform();
  t->SetParent(camera->transform(), false);
  const rt::Vector3 local = t->localPosition();
  // Parenting with `false` keeps the local pose. Clearing x and y then centres the effect in the
  // view while z keeps its authored distance.
  t->SetLocalPosition({0, 0, local.z});
}

// After the wait it runs the advertisement check, opens the mode's panel, sends the player events
// that fill it, then the reward box and the script checks. Characters and records are looked up
// only after the wait, because players may leave during it.
rt::Routine GameMgr::DelaySyncGameRoundOver(float time, bool forceGameOver) {
  (void)forceGameOver;
  BattleServer::SetDoNotShowNetError();
  co_await rt::WaitForSeconds{time};
  Fire("battle", "_CheckFristBattle");
  MultiPlayerMgr* room = MultiPlayerMgr::ins();
  SyncablePlayer* localSync = room ? room->LocalPlayerSync.get() : nullptr;
  PlayerRootScript* localCtrl = localSync ? localSync->controller.get() : nullptr;
  // The advertisement check needs earned coins and a place; _GetMyBattleRank gives 0 when there is
  // no local record.
  if (localCtrl && localCtrl->info && localCtrl->info->gen_coin > 0) {
    if (const int place = _GetMyBattleRank(); place > 0)
      Fire("battle", "_CheckBattleResultAd",
           {rt::Variant(localCtrl->info->gen_coin), rt::Variant(place), rt::Variant(_GetBattlePlayerNum())});
  }
  const auto show = [](const char* panel) {
    Fire("UI", "Show", {rt::Variant(std::string(panel)), rt::Variant(int32_t(3))});
  };
  // The panel is requested before the player events below, which carry the data it shows.
  switch (mode) {
    case BattleMode::RandomJoinOrCreate:
    case BattleMode::Team1:
      show("UIPanelBattleRoundOver");
      break;
    case BattleMode::Team2V2:
      show("UIPanelTeamRoundOver");
      break;
    case BattleMode::T1WildMelee:
      show("UIPanelBattleWildMeleeRoundOver");
      break;
    case BattleMode::T1PK:
      show("UIPanelMeleePKRoundOver");
      break;
    case BattleMode::CreateOrJoinRoom:
      Fire("UI", "Show",
           {rt::Variant(std::string("UIPanelBattleRoundOverJoinOrCreateRoom")), rt::Variant(int32_t(3)),
            rt::Variant(false)});
      break;
    default:
      break;
  }
  std::vector<PlayerInfo*> infos;
  for (const auto& ref : characterAllList)
    if (PlayerRootScript* p = ref.get(); p && p->info) infos.push_back(p->info.get());
  // The four leading fields shared by the events; scripts receive them by position, so the order
  // is part of the contract.
  const auto head = [](const PlayerInfo* in) {
    return Params{rt::Variant(in->uuid()), rt::Variant(in->base_info_head_type), rt::Variant(in->base_info_sex),
                  rt::Variant(in->base_info_lv)};
  };
  const auto append = [](Params& to, const Params& more) { to.insert(to.end(), more.begin(), more.end()); };
  if (mode == BattleMode::T1PK) {
    SortBy(infos, PlayerInfo::_CompareDeath);
    const size_t n = infos.size();
    for (size_t i = 0; i < n; ++i) {
      const PlayerInfo* in = infos[i];
      // Two players: each one's kills are the other one's deaths.
      const int kills = n == 2 ? infos[1 - i]->death_num : in->kill_num;
      // The best record is last, so with three players index 0 is sent as place 3 and index 2 as
      // place 1.
      Params p{rt::Variant(int32_t(n - i))};
      append(p, head(in));
      append(p, {rt::Variant(in->base_info_name), rt::Variant(in->gen_coin), rt::Variant(in->gen_exp),
                 rt::Variant(kills), rt::Variant(in->exp_multi), rt::Variant(in->t1_score)});
      Fire("uib", "SyncMeleePKRoundOver", p);
    }
  } else if (mode == BattleMode::T1WildMelee) {
    // The wild melee sends a single event, for the own character. Its leading 1 is fixed; the real
    // place comes near the end of the list, from the wild-melee manager.
    PlayerRootScript* self = PlayerRootScript::self();
    const PlayerInfo* in = nullptr;
    if (self && self->info)
      for (const PlayerInfo* candidate : infos)
        if (candidate->uuid() == self->info->uuid()) in = candidate;
    if (in) {
      Params p{rt::Variant(int32_t(1))};
      append(p, head(in));
      append(p, {rt::Variant(in->characterName), rt::Variant(in->base_info_name), rt::Variant(in->score),
                 rt::Variant(in->gen_coin), rt::Variant(in->gen_exp), rt::Variant(in->t1_score),
                 rt::Variant(in->t1_score_gen), rt::Variant(in->kill_num), rt::Variant(in->death_num),
                 rt::Variant(int32_t(WildMeleePlace(in->uuid()))), rt::Variant(in->exp_multi)});
      Fire("uib", "SyncGameRoundOver", p);
    }
  } else {
    SortBy(infos, PlayerInfo::_CompareompareScoreDeathUUID);
    const size_t n = infos.size();
    for (size_t walked = 0; walked < n; ++walked) {
      // Walks from the best record down: with four players, step 0 reads index 3 and becomes place
      // 1. Places are positions here, so equal scores still get different ones.
      const PlayerInfo* in = infos[n - 1 - walked];
      const int32_t place = int32_t(walked + 1);
      const bool local = in->uuid() == AccountUuid();
      // Compared with the account's uuid, so the stored rank is this player's own and stays
      // unchanged in other modes.
      if (local && (mode == BattleMode::Team1 || mode == BattleMode::Team2V2)) StaticData::myRank = place;
      Params p{rt::Variant(place)};
      switch (mode) {
        case BattleMode::RandomJoinOrCreate:
        case BattleMode::Team1:
          append(p, head(in));
          append(p, {rt::Variant(in->characterName), rt::Variant(in->base_info_name), rt::Variant(in->score),
                     rt::Variant(in->gen_coin), rt::Variant(in->gen_exp), rt::Variant(in->t1_score),
                     rt::Variant(in->t1_score_gen), rt::Variant(in->exp_multi), rt::Variant(in->pass_score_gen_now),
                     rt::Variant(in->battle_box_coin_gen), rt::Variant(in->multi),
                     rt::Variant(FloatText(in->coin_extra))});
          Fire("uib", "SyncGameRoundOver", p);
          break;
        case BattleMode::CreateOrJoinRoom:
          append(p, head(in));
          append(p, {rt::Variant(in->base_info_name), rt::Variant(in->kill_num), rt::Variant(in->king_ids_num_total),
                     rt::Variant(in->score), rt::Variant(in->exp_multi), rt::Variant(in->t1_score)});
          Fire("uib", "SyncGameRoundOverNameOne", p);
          break;
        case BattleMode::Team2V2: {
          PlayerRootScript* owner = in->controller.get();
          // The team id goes between the uuid and the other three head fields, so the head is
          // taken apart instead of appended whole. It is 0 when the record has no controller.
          const Params h = head(in);
          p.push_back(h[0]);
          p.push_back(rt::Variant(int32_t(owner ? owner->GetTeamId() : 0)));
          append(p, {h[1], h[2], h[3], rt::Variant(in->characterName), rt::Variant(in->base_info_name),
                     rt::Variant(in->score), rt::Variant(in->gen_coin), rt::Variant(in->gen_exp)});
          Fire("uib", "SyncTeamRoundOver", p);
          break;
        }
        default:
          break;
      }
      if (!local) continue;
      // First place wins, except in Team2V2, where the team's status decides: a player in third
      // place still wins if the team's status is 1. A winner posts type 1, a loser with kills
      // posts type 2 with the kill count, and a loser without kills posts nothing.
      bool won = walked == 0;
      if (mode == BattleMode::Team2V2) {
        PlayerRootScript* owner = in->controller.get();
        const int team = owner ? owner->GetTeamId() : 0;
        won = (team == 1 || team == 2) && Team2V2Status[team - 1] == 1;
      }
      if (won)
        Fire("ui", "Social_ReleaseDynamic", {rt::Variant(int32_t(1))});
      else if (in->kill_num != 0)
        Fire("ui", "Social_ReleaseDynamic", {rt::Variant(int32_t(2)), rt::Variant(in->kill_num)});
    }
  }
  // Sent after the player events, so the scripts already hold both teams' members when the totals
  // arrive.
  if (mode == BattleMode::Team2V2)
    Fire("uib", "SyncTeamRoundOverFinish", {rt::Variant(team1Score), rt::Variant(team2Score)});
  ShowRewardBox();
  if (LuaMgr* lua = LuaMgr::ins()) {
    if (mode == BattleMode::Team1) lua->CallGlobalFunction("BATTLE_GAME_PLAYER_OVER_BATTLE_SEASON_CHECK");
    lua->CallGlobalFunction("BATTLE_GAME_PLAYER_OVER_LEVEL_UP_CHECK");
  }
}

// Writes a count byte, then an id byte and a statistics record per player, then both team scores
// in Team2V2. SyncGameStatisticsSync reads the same layout, so the two must change together.
void GameMgr::SendGameStatisticsSync() {
  if (!BattleServer::IsHost()) return;
  BattleServer* server = BattleServer::ins();
  if (!server) return;
  std::vector<PlayerInfo*> infos;
  for (const auto& ref : characterAllList)
    if (PlayerRootScript* p = ref.get(); p && p->info) infos.push_back(p->info.get());
  auto msg = MsgStream::Create(MsgType::GAME_STATISTICS_SYNC, CustomMsgType::none);
  msg->WriteByte(uint8_t(infos.size()));
  for (PlayerInfo* in : infos) {
    msg->WriteByte(uint8_t(in->id_in_room));
    in->WriteStatistics(*msg);
  }
  if (IsTeam2V2()) msg->Write(int32_t(team1Score)).Write(int32_t(team2Score));
  server->Send(msg);
}

// Counterpart of SendGameStatisticsSync; the host returns at once because its own records are the
// source.
void GameMgr::SyncGameStatisticsSync(MsgStream& msg) {
  if (BattleServer::IsHost()) return;
  MultiPlayerMgr* room = MultiPlayerMgr::ins();
  const int count = msg.Byte();
  for (int i = 0; i < count; ++i) {
    const int id = msg.Byte();
    SyncablePlayer* sync = room ? room->GetSyncPlayer(id) : nullptr;
    PlayerRootScript* p = sync ? sync->controller.get() : nullptr;
    if (p && p->info)
      p->info->ReadStatistics(msg);
    else
      msg.Skip(kStatisticsRecordBytes);
  }
  if (IsTeam2V2()) {
    const int t1 = msg.Int();
    const int t2 = msg.Int();
    // A zero does not overwrite, so a team score already known here survives a message that
    // carries none.
    if (t1 > 0) team1Score = t1;
    if (t2 > 0) team2Score = t2;
  }
  MultiPlayerMgr::SyncKingIds();
  // Before the local round over, the message only refreshes records, team scores and king ids.
  // Afterwards the final numbers are in, so the reward check can run; its own flag prevents a
  // second pass.
  if (!has_run_game_round_over) return;
  if (ResultMode(mode)) _CheckBattleResultReward();
  SendTaskDataToLua();
}

namespace {

// Characters without a record are passed over, and null means that no character has this id.
PlayerInfo* InfoOfLuuid(const GameMgr& mgr, int64_t luuid) {
  for (const auto& ref : mgr.characterAllList)
    if (PlayerRootScript* p = ref.get(); p && p->info && p->info->luuid() == luuid) return p->info.get();
  return nullptr;
}

}  // namespace

// The reads follow the message layout, so they cannot be reordered. For an unknown player the rest
// of the message is left unread.
void GameMgr::SyncGamePlayerOverReward(MsgStream& msg) {
  PlayerInfo* in = InfoOfLuuid(*this, msg.Long());
  if (!in) return;
  in->gen_coin = msg.Int();
  in->gen_exp = msg.Int();
  in->exp_multi = msg.Int();
  // Both season values are read in every mode, since coin_extra comes after them and would
  // otherwise be taken from the wrong bytes.
  const int32_t season = msg.Int();
  const int32_t seasonGen = msg.Int();
  // The season score counts only in the season mode.
  if (mode == BattleMode::Team1) {
    in->t1_score = season;
    in->t1_score_gen = seasonGen;
  }
  in->coin_extra = msg.Float();
}

// Fills the pass and box fields of the same records; season values are read in every mode but
// stored only in Team1.
void GameMgr::SyncGamePlayerOverPassReward(MsgStream& msg) {
  PlayerInfo* in = InfoOfLuuid(*this, msg.Long());
  if (!in) return;
  in->pass_score_gen_now = msg.Int();
  in->battle_box_coin_gen = msg.Int();
  in->multi = msg.Int();
  const int32_t season = msg.Int();
  const int32_t seasonGen = msg.Int();
  if (mode == BattleMode::Team1) {
    in->t1_score = season;
    in->t1_score_gen = seasonGen;
  }
}

// Takes a snapshot of how many players and teams took part, once and outside the lobby. Later
// totals and end flags use it, so players who leave afterwards do not shrink the battle.
void GameMgr::CheckPlayerNumFirstRoundOver() {
  if (IsInLobby || FirstRoundOver) return;
  TeamNumFirstRoundOver = 0;
  PlayerNumFirstRoundOver = int(characterAllList.size());
  int team1 = 0, team2 = 0, others = 0;
  // Summed in 64 bits, so many large season scores cannot overflow before the division.
  int64_t seasonSum = 0;
  for (const auto& ref : characterAllList) {
    PlayerRootScript* p = ref.get();
    if (!p) continue;
    if (IsTeam2V2()) {
      if (p->GetTeamId() == 1)
        ++team1;
      else if (p->GetTeamId() == 2)
        ++team2;
    }
    if (!PlayerRootScript::IsSelf(p) && p->info) {
      seasonSum += p->info->t1_score;
      ++others;
    }
  }
  // Players still waiting to be created belong to the battle too, so they are added to the player
  // number, the teams and the average.
  if (MultiPlayerMgr* room = MultiPlayerMgr::ins(); room && !room->lazyCreatePlayers.empty()) {
    PlayerNumFirstRoundOver += int(room->lazyCreatePlayers.size());
    for (const LazyCreatePlayerInfo& w : room->lazyCreatePlayers) {
      if (IsTeam2V2()) {
        if (w.id == 1 || w.id == 2)
          ++team1;
        else
          ++team2;
      }
      // The local player is left out of the average, just as IsSelf leaves it out above.
      if (w.isLocal) continue;
      auto cached = room->_cache_player_info.find(w.id);
      // Without cached data the player still counts in the player number but not in the average,
      // where it would pull the result down as a zero.
      if (cached == room->_cache_player_info.end()) continue;
      seasonSum += cached->second.battle_season_t1_score;
      ++others;
    }
  }
  // Adds two truth values: 3 and 1 members give 2 teams, 4 and 0 give 1.
  TeamNumFirstRoundOver = (team1 > 0) + (team2 > 0);
  // The integer division drops the fraction: 100 and 151 average to 125. Without other players the
  // previous value stays.
  if (others > 0) PlayerAvgSeasonT1Score = int(seasonSum / others);
  FirstRoundOver = true;
}

// Size of the field that a place is measured against. Four at the first round over and three now
// still give 4, so a departure does not change the total in the team modes.
int GameMgr::_GetBattlePlayerNum() const {
  int total = int(characterAllList.size());
  if ((mode == BattleMode::Team2V2 || mode == BattleMode::Team1) && FirstRoundOver)
    total = std::max(total, PlayerNumFirstRoundOver);
  // With fewer than two teams at the first round over there was no opponent, so the total drops to
  // 1.
  if (mode == BattleMode::Team2V2 && TeamNumFirstRoundOver < 2) total = 1;
  // Here the wild-melee manager's total replaces the count, with 2 as the fallback without a
  // manager.
  if (WildMeleeMode(mode)) {
    WildMeleeMgr* melee = WildMeleeMgr::ins();
    total = melee ? melee->Total() : 2;
  }
  return total;
}

// Returns 0 without a local record, which the caller takes as having no place.
int GameMgr::_GetMyBattleRank() const {
  ResultRanks r = RankResults();
  if (!r.local) return 0;
  // The advertisement check ranks by score in every mode but the duel and the wild melee.
  if (mode != BattleMode::T1PK && mode != BattleMode::T1WildMelee) {
    auto it = r.scoreRank.find(r.local->score);
    return it == r.scoreRank.end() ? 1 : it->second;
  }
  return r.PlaceOf(r.local);
}

// Status 1 is a win, 2 a loss and 3 a draw, indexed by team id minus one: scores of 5 and 3 give 1
// and 2. Whoever reads Team2V2Status depends on this having run after the last score change.
void GameMgr::CalculateWinStatus() {
  if (team1Score > team2Score) {
    Team2V2Status[0] = 1;
    Team2V2Status[1] = 2;
  } else if (team2Score > team1Score) {
    Team2V2Status[0] = 2;
    Team2V2Status[1] = 1;
  } else {
    Team2V2Status[0] = Team2V2Status[1] = 3;
  }
}

// Sends one reward record per computer-controlled character. Every value is encoded as text here,
// whereas the local player's record keeps its numbers as numbers.
void GameMgr::_CalculateAIResultReward() {
  const ResultRanks r = RankResults();
  if (IsTeam2V2()) CalculateWinStatus();
  const int total = _GetBattlePlayerNum();
  for (const auto& ref : characterAllList) {
    PlayerRootScript* p = ref.get();
    if (!p || !p->IsAI || !p->info) continue;
    const PlayerInfo* in = p->info.get();
    HashTable record;
    record.Set("uuid", in->uuid());
    record.Set("total", std::to_string(total));
    record.Set("rank", std::to_string(r.PlaceOf(in)));
    record.Set("mode", std::to_string(int(mode)));
    record.Set("score", std::to_string(in->score));
    record.Set("map", std::to_string(int(GameSelector::map_game_mode)));
    record.Set("kill", std::to_string(in->kill_num));
    record.Set("zero", std::to_string(r.zero));
    if (IsTeam2V2()) {
      const int team = p->GetTeamId();
      // With fewer than two teams the status is forced to 2 whatever the scores say; a team id
      // other than 1 or 2 gives 0.
      const int status = TeamNumFirstRoundOver < 2 ? 2 : (team == 1 || team == 2) ? Team2V2Status[team - 1] : 0;
      record.Set("status", std::to_string(status));
    }
    Fire("battle", "_CheckAIResultReward", {rt::Variant(Json::Encode(record))});
  }
}

// Builds the local player's result record and hands it to the scripts once per battle. The flag is
// set before any work, so a call from the round over and one from a late statistics message cannot
// both report.
void GameMgr::_CheckBattleResultReward() {
  rt::Debug::Log("===========>_CheckBattleResultReward.........0");
  if (has_check_battle_result_reward) return;
  has_check_battle_result_reward = true;
  // Comes before the test for a local record, so the computer-controlled characters are reported
  // even when there is none.
  _CalculateAIResultReward();
  const ResultRanks r = RankResults();
  if (IsTeam2V2()) CalculateWinStatus();
  PlayerInfo* local = r.local;
  if (!local) return;
  if (mode == BattleMode::Team1)
    if (LuaMgr* lua = LuaMgr::ins())
      lua->CallGlobalFunction("BATTLE_GAME_PLAYER_DATA_CENTER_T1",
                              {rt::Variant(local->kill_num), rt::Variant(local->score)});
  // The ordered type keeps the keys in insertion order in the dumped text.
  nlohmann::ordered_json record;
  record["uuid"] = AccountUuid();
  record["total"] = _GetBattlePlayerNum();
  record["rank"] = r.PlaceOf(local);
  record["mode"] = int(mode);
  record["score"] = local->score;
  record["map"] = int(GameSelector::map_game_mode);
  record["kill"] = local->kill_num;
  record["zero"] = r.zero;
  bool isTemp = false;
  // Called for its output argument only; the returned ids are not used.
  StaticData::Get3dSkinIds(isTemp);
  record["tmp_skin"] = isTemp ? 1 : 0;
  PlayerRootScript* owner = local->controller.get();
  const int team = owner ? owner->GetTeamId() : 0;
  // Computed in every mode but written to the record only in Team2V2.
  const int status = TeamNumFirstRoundOver < 2 ? 2 : (team == 1 || team == 2) ? Team2V2Status[team - 1] : 0;
  if (IsTeam2V2()) record["status"] = status;
  if (mode == BattleMode::Team1) record["t1_avg"] = PlayerAvgSeasonT1Score;
  // A score of 0 still counts if nobody else has 0. If the local player and one other have 0,
  // `zero` is 2 and this is false.
  const bool scored = local->score != 0 || r.zero < 2;
  switch (mode) {
    case BattleMode::RandomJoinOrCreate:
    case BattleMode::Team1:
      // The end flag needs a real contest: at least two players at the first round over here, and
      // two teams in the Team2V2 case.
      record["bt_end"] = scored && FirstRoundOver && PlayerNumFirstRoundOver >= 2 ? 1 : 0;
      break;
    case BattleMode::Team2V2:
      record["bt_end"] = scored && FirstRoundOver && TeamNumFirstRoundOver >= 2 ? 1 : 0;
      break;
    case BattleMode::T1WildMelee:
    case BattleMode::T1PK:
      record["bt_end"] = 0;
      break;
    default:
      break;
  }
  if (IsTeam2V2()) {
    // A draw, status 3, sets none of these flags.
    if (status == 2) StaticData::t2v2_team_lost = true;
    if (status == 1) {
      StaticData::t2v2_team_win = true;
      // `owner` cannot be null here: status 1 requires team id 1 or 2, and a null owner gives 0.
      if (IsTeamMemberFriend(GetTeamMemberId(owner))) StaticData::t2v2_team_friend_win = true;
    }
  }
  Fire("battle", "_CheckBattleResultReward", {rt::Variant(record.dump())});
}

// Without a local record the box gets score 0 and no boss kill. CreateOrJoinRoom sends no event at
// all.
void GameMgr::ShowRewardBox() {
  const ResultRanks r = RankResults();
  const PlayerInfo* local = r.local;
  const int score = local ? local->score : 0;
  const bool killedBoss = local && local->has_kill_boss;
  switch (mode) {
    case BattleMode::RandomJoinOrCreate:
    case BattleMode::Team1:
    case BattleMode::T1WildMelee:
    case BattleMode::T1PK:
      Fire("uib", "SyncGameRoundOverRewardBox",
           {rt::Variant(FirstRoundOver), rt::Variant(int32_t(PlayerNumFirstRoundOver)), rt::Variant(killedBoss),
            rt::Variant(score), rt::Variant(int32_t(r.zero))});
      break;
    case BattleMode::Team2V2: {
      PlayerRootScript* owner = local ? local->controller.get() : nullptr;
      const int team = owner ? owner->GetTeamId() : 0;
      // Relies on the status left by CalculateWinStatus in the reward check; it is not recomputed
      // here.
      const bool won = (team == 1 || team == 2) && Team2V2Status[team - 1] == 1;
      Fire("uib", "SyncTeamRoundOverRewardBox",
           {rt::Variant(FirstRoundOver), rt::Variant(int32_t(TeamNumFirstRoundOver)), rt::Variant(won),
            rt::Variant(score), rt::Variant(int32_t(r.zero))});
      break;
    }
    default:
      break;
  }
}

// The end time and player number are stored wherever a statistic exists, but only the host of a
// network battle passes it to the scripts, so a battle is not reported once per client.
void GameMgr::UploadBattleStatistic() {
  BattleMapStatistic* record = mapStatistic.get();
  if (!record) return;
  record->endTime = int32_t(gameLevelTime);
  record->endNum = int32_t(characterAllList.size());
  if (!BattleServer::IsNetwork() || !BattleServer::IsHost()) return;
  if (LuaMgr* lua = LuaMgr::ins()) lua->CallGlobalEvent("Battle", "MapStatistic", {rt::Variant(record->ToJson())});
}

void GameMgr::SendGameVoiceMessage(const std::string& fileid) {
  MultiPlayerMgr* room = MultiPlayerMgr::ins();
  SyncablePlayer* local = room ? room->LocalPlayerSync.get() : nullptr;
  BattleServer* server = BattleServer::ins();
  if (!local || !server) return;
  auto msg = MsgStream::Create(MsgType::GAME_VOICE_MESSAGE, CustomMsgType::none);
  // The sender's id travels with the file id so that receivers can apply the team rule in
  // SyncGameVoiceMessage.
  msg->Write(int32_t(local->id)).Write(fileid);
  server->Send(msg);
}

// Plays a message only if the chat voice setting is on. In Team2V2 both characters must be known
// and on the same team, so opponents do not hear each other and an unknown sender is dropped;
// other modes have no such filter.
void GameMgr::SyncGameVoiceMessage(int playerId, const std::string& fileid) {
  VoiceMgr* voice = VoiceMgr::ins();
  if (!voice || !LuaCodeBridge::SettingsGetChatVoice()) return;
  if (mode == BattleMode::Team2V2) {
    MultiPlayerMgr* room = MultiPlayerMgr::ins();
    SyncablePlayer* local = room ? room->LocalPlayerSync.get() : nullptr;
    SyncablePlayer* sender = room ? room->GetSyncPlayer(playerId) : nullptr;
    PlayerRootScript* me = local ? local->controller.get() : nullptr;
    PlayerRootScript* them = sender ? sender->controller.get() : nullptr;
    if (!me || !them || !me->IsSameTeam(them)) return;
  }
  voice->StartDownload(fileid);
}

void GameMgr::OnApplicationPause(bool paused) {
  // Acts only on the return to the foreground, when `paused` is false, and tells the other side
  // with a message that has no content beyond its type.
  if (paused || !BattleServer::IsNetwork()) return;
  if (BattleServer* server = BattleServer::ins())
    server->Send(MsgStream::Create(MsgType::CUSTOM_CMD, CustomMsgType::game_sync_background));
}
