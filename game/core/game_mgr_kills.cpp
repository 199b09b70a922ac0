// The game manager's kill handling: every death of a character in a battle passes through
// KillPlayer on every client.
#include <algorithm>
#include <array>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/resources/effects_loader.h"
#include "characters/body/player_root_script.h"
#include "characters/bots/ai_manager.h"
#include "characters/combat/player_info.h"
#include "characters/combat/team_markers.h"
#include "combat/audio/audio_effect_mgr.h"
#include "combat/effects/battle_effects.h"
#include "foundation/config/config_tables.h"
#include "foundation/core/events.h"
#include "foundation/core/kept_fire.h"
#include "game/core/game_mgr.h"
#include "game/core/game_mgr_extension_base.h"
#include "game/core/game_selector.h"
#include "game/modes/battle_map_statistic.h"
#include "game/modes/parkour_game_mgr.h"
#include "game/modes/ui_team2v2_mode.h"
#include "game/modes/wild_melee_mgr.h"
#include "maps/level/scene_level_info.h"
#include "maps/serializable/serializable.h"
#include "net/battle/battle_server.h"
#include "net/battle/msg_stream.h"
#include "net/battle/multi_player_mgr.h"
#include "net/battle/syncable_player.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/lua/lua_state.h"
#include "runtime/lua/lua_variant.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/particle_system.h"
#include "runtime/ui/canvas.h"
#include "ui/lua/lua_mgr.h"
#include "ui/widgets/rich_text.h"
#include "ui/widgets/ui_rank_list.h"

namespace {

using Params = Base::Events::Params;

// Knock-outs fire these in steady play: kept buffers and shared texts.
void Fire(const char* group, const char* name, std::span<const rt::Variant> params) {
  Base::FireLuaKept(group, name, params);
}
void Fire(const char* group, const char* name, std::initializer_list<rt::Variant> params = {}) {
  Base::FireLuaKept(group, name, params);
}
rt::Variant Text(const std::string& text) { return Base::SharedText(text); }

// Reads the selector's global mode, while ParkourLevel below reads the mode recorded on the loaded
// level. KillPlayer zeroes the shown gain by this one and chooses the race revive by the other.
bool ParkourMap() { return GameSelector::map_game_mode == MapGameMode::Parkour; }

// The level loaded now is a parkour level (its record's game mode).
bool ParkourLevel(const GameMgr& mgr) {
  SceneLevelInfo* level = mgr.topSceneLevelInfo();
  return level && level->mode == MapGameMode::Parkour;
}

PlayerInfo* InfoOf(const PlayerRootScript* p) { return p ? p->info.get() : nullptr; }

// Has static storage because UuidOf and NameOf return references: when a character has no info
// they hand out this object, where a temporary would dangle.
const std::string kNoText;
const std::string kHeadShot = "Effects_headshot";
// Buffers of the knock-outs, made with the program with their room: the winner's line and the
// head shot effect's particle systems.
std::string winLine = [] {
  std::string s;
  s.reserve(256);
  return s;
}();
// KillPlayer fills this for one effect and clears it straight after. Clearing keeps the capacity
// and leaves no pointers to systems of an effect that is gone.
std::vector<rt::ParticleSystem*> headShotSystems = [] {
  std::vector<rt::ParticleSystem*> v;
  v.reserve(16);
  return v;
}();
// The own character's death shown in the level's comments (a value made once, here).
const rt::Variant kPlayerDie = rt::Variant(std::string("playerDie"));

const std::string& UuidOf(const PlayerRootScript* p) {
  PlayerInfo* in = InfoOf(p);
  return in ? in->uuid() : kNoText;
}

const std::string& NameOf(const PlayerRootScript* p) {
  PlayerInfo* in = InfoOf(p);
  return in ? in->base_info_name : kNoText;
}

// The killer is the local player's character: its uuid is the local synced player's.
bool IsLocalPlayersCharacter(const PlayerRootScript* p) {
  MultiPlayerMgr* room = MultiPlayerMgr::ins();
  SyncablePlayer* local = room ? room->LocalPlayerSync.get() : nullptr;
  return local && local->controller && p && UuidOf(local->controller.get()) == UuidOf(p);
}

// The same-team test of the team mode, by team keepers.
bool OnTeamOf(const PlayerRootScript* a, const PlayerRootScript* b) { return a && b && a->IsSameTeam(b); }

// False while there is no own character, so the feeds then show everybody as the other side.
bool IsLocalTeam(const PlayerRootScript* p) {
  PlayerRootScript* self = PlayerRootScript::self();
  return self && OnTeamOf(self, p);
}

void DestroyReviveShield(PlayerRootScript* victim) {
  // The reference is dropped after the destroy, so a second call for the same victim finds nothing
  // left to destroy.
  if (rt::GameObject* effect = victim->parkour_effect_defense.get()) rt::Object::Destroy(effect);
  victim->parkour_effect_defense.reset();
}

}  // namespace

void GameMgr::BattleMapStatisticKillNum(bool killByPlayer) {
  // SyncStartGame makes a new statistic for each level it starts; while there is none, nothing is
  // counted.
  if (!mapStatistic) return;
  if (killByPlayer)
    ++mapStatistic->playerKill;
  else
    ++mapStatistic->mapKill;
}

void GameMgr::BattleMapStatisticPlayerWin() {
  if (mapStatistic) mapStatistic->playerWin = 1;
}

void GameMgr::BattleMapStatisticBossWin() {
  if (mapStatistic) mapStatistic->bossWin = 1;
}

void GameMgr::BattleMapStatisticParkourArrive(float arriveTime) {
  if (!mapStatistic) return;
  ++mapStatistic->parkourArriveNum;
  // The cast cuts the fraction off each arrival before adding: 12.9 and 7.8 add 19, not 20.
  mapStatistic->parkourArriveTime += int32_t(arriveTime);
}

bool GameMgr::IsTeamMemberFriend(const std::string& uuid) {
  LuaMgr* lua = LuaMgr::ins();
  if (!lua) return false;
  rt::lua::LuaFunction ship = lua->GetGlobalFunction("GetFollowingShip");
  // Only the answer 3 counts as a friend; a missing function or a call without a result falls back
  // to 0 and gives false.
  return ship.valid() && ship.CallR<int>(uuid).value_or(0) == 3;
}

// RemoveCharacter calls this after taking the leaver off the list, so the counts hold only those
// who stay. Characters with a team id other than 1 or 2 count for neither side.
void GameMgr::CheckLeftOneTeam() {
  int team1 = 0, team2 = 0;
  for (const auto& ref : characterAllList) {
    PlayerRootScript* p = ref.get();
    const int team = p ? p->GetTeamId() : 0;
    if (team == 1)
      ++team1;
    else if (team == 2)
      ++team2;
  }
  if (team1 == 0) team1Score = 0;
  if (team2 == 0) team2Score = 0;
  // Players still waiting to be created will fill an empty team: the battle stays open.
  MultiPlayerMgr* room = MultiPlayerMgr::ins();
  const bool waiting = room && !room->lazyCreatePlayers.empty();
  if ((team1 == 0 || team2 == 0) && !waiting) SendGameRoundOverOnly();
}

// Empty references are left out before sorting, so the comparer gets only set ones. The sort is
// stable: characters that compare equal keep their order from characterAllList.
void GameMgr::CharactersByCrown(std::vector<rt::Ref<PlayerRootScript>>& out) const {
  out.clear();
  for (const auto& ref : characterAllList)
    if (ref) out.push_back(ref);
  const PlayerRootScript::ComparerByCrown byCrown;
  std::stable_sort(out.begin(), out.end(),
                   [&byCrown](const auto& x, const auto& y) { return byCrown.Compare(x.get(), y.get()) < 0; });
}

// Only asks the server for the end of the round. No local flag changes here, so callers do their
// own scoring, statistics and display.
void GameMgr::SendGameRoundOverOnly() {
  if (BattleServer* server = BattleServer::ins())
    server->Send(MsgStream::Create(MsgType::CUSTOM_CMD, CustomMsgType::game_round_over_force));
}

void GameMgr::CheckFirstBlood() {
  // Two separate flags: SyncStartGame clears only firstBloodCreateForCurGame, so each level's
  // statistic gets its own time, while a level start leaves the sound's flag as it is.
  if (!firstBloodCreate) {
    firstBloodCreate = true;
    if (AudioEffectMgr* audio = AudioEffectMgr::ins()) audio->PostAudioEvent(AudioEvents::firstBlood);
  }
  if (!firstBloodCreateForCurGame) {
    firstBloodCreateForCurGame = true;
    if (mapStatistic) mapStatistic->fbTime = int32_t(gameLevelTime);
  }
}

rt::Routine GameMgr::ResumeTimeScale() {
  // Waits in real time because callers slow the game to 0.3 first; a scaled wait of 1.5 seconds
  // would last 5.
  co_await rt::WaitForSecondsRealtime{1.5f};
  rt::Time::SetTimeScale(1);
}

void GameMgr::Boss3V1Die(PlayerRootScript* damager, bool killByDamager) {
  if (has_run_game_round_over) return;
  SendGameRoundOverOnly();
  // Set before the killer is looked at: the players win the level even when nobody can be credited
  // with the boss.
  if (mapStatistic) mapStatistic->playerWin = 1;
  _BossHasDie = true;
  PlayerInfo* in = InfoOf(damager);
  if (!killByDamager || !in) {
    ShowGameOverEffect();
    return;
  }
  // Without the table the kill earns no extra score but is still announced. KillPlayer reads the
  // score before and after this call to add the bonus to the shown gain.
  if (ConfigBoss* table = _boss_config.get()) in->score += table->_3V1KillScore;
  Fire("uib", "BossSpecialLevelBossDie", {Text(in->characterName), Text(in->uuid())});
  if (PlayerRootScript::IsSelf(damager)) Fire("uib", "BossSpecialLevelSelfKillBoss");
  in->has_kill_boss = true;
}

void GameMgr::Boss4VNPCDie(int64_t uuid) {
  if (has_run_game_round_over) return;
  // The same value SyncStartGame gives the timer at a level's start; it undoes the 10 that
  // KillPlayer may have set.
  leftTwoAudioTimer = -1;
  SendGameRoundOverOnly();
  BattleMapStatisticPlayerWin();
  _BossHasDie = true;
  PlayerRootScript* killer = nullptr;
  // Searches all characters, not just the survivors, so a killer who has died in the meantime
  // still gets the score.
  for (const auto& ref : characterAllList)
    if (PlayerRootScript* p = ref.get(); p && p->info && p->info->luuid() == uuid) {
      killer = p;
      break;
    }
  if (!killer) {
    ShowGameOverEffect();
    return;
  }
  PlayerInfo* in = killer->info.get();
  // Unlike the 3V1 boss, a missing table still pays a fixed 10. The amount is kept because the
  // feed shows it as well.
  const int gained = _boss_config ? _boss_config->_4VNPCKillScore : 10;
  in->score += gained;
  Fire("uib", "BossSpecialLevelBossDie", {Text(in->characterName), Text(in->uuid()), rt::Variant(gained)});
  if (PlayerRootScript::IsSelf(killer)) Fire("uib", "BossSpecialLevelSelfKillNpcBoss");
  in->has_kill_boss = true;
  KingOfNormalBattle(killer);
}

// Crowns the winner of a level. ImTheKing changes the score itself, so the amount for the feed is
// the difference around that call; a character without info is ignored.
void GameMgr::KingOfNormalBattle(PlayerRootScript* ctrl) {
  PlayerInfo* in = InfoOf(ctrl);
  if (!in) return;
  const int before = in->score;
  in->ImTheKing();
  // On parkour maps the crown still counts, but there is neither a feed entry nor a winner's line.
  if (ParkourMap()) return;
  if (mode == BattleMode::RandomJoinOrCreate || mode == BattleMode::CreateOrJoinRoom || mode == BattleMode::Team1)
    Fire("uib", "PlayerKingScore", {Text(in->uuid()), Text(in->base_info_name), rt::Variant(in->score - before)});
  // Boss levels stop here too: no winner's line, and Team1WatchBattleOver is not called.
  if (_BossType != BossType::_None) return;
  // The name is another player's text: its tags must not change the line.
  const std::string& color =
      PlayerRootScript::IsSelf(ctrl) ? UIRankList::NameColorSelfForRichText : UIRankList::NameColorOtherForRichText;
  // Built in a kept buffer: a level's last knock-out comes in steady play.
  std::string& line = winLine;
  // The '#' is written here, so the colour texts must come without one. assign reuses the room
  // reserved at start-up.
  line.assign("<color=#").append(color).append(">");
  RichText::AppendEscaped(line, in->base_info_name);
  line.append("</color>获得胜利");
  ShowWinText(line, rt::Color::white);
  Team1WatchBattleOver();
}

// Crowns each survivor of the winning team. CheckLevelEnd calls it before asking for the next
// level, since StartMatch empties the survivor list this walks.
void GameMgr::KingOfTeam2v2() {
  if (!IsTeam2V2()) return;
  int lastTeam = 0;
  for (const auto& ref : characterWhoIsNotDeath) {
    PlayerRootScript* p = ref.get();
    PlayerInfo* in = InfoOf(p);
    if (!in) continue;
    // The last survivor's team stands for the winners: CheckLevelEnd gets here only when team 1 or
    // team 2 has nobody left.
    lastTeam = p->GetTeamId();
    const int before = in->score;
    in->ImTheKing();
    ++in->king_ids_num;
    ++in->king_ids_num_total;
    in->SyncKingType();
    Fire("uib", "PlayeWin2V2",
         {Text(in->uuid()), Text(in->base_info_name), rt::Variant(IsLocalTeam(p)), rt::Variant(in->score - before)});
  }
  PlayerRootScript* self = PlayerRootScript::self();
  if (lastTeam != 0 && _BossType == BossType::_None && self) {
    // Compares teams, not survival, so a player who was knocked out still reads that the own side
    // won.
    const bool ours = self->GetTeamId() == lastTeam;
    ShowWinText(ours ? "己方获得胜利" : "敌方获得胜利",
                ours ? UITeam2V2Mode::NameColorTeam : UITeam2V2Mode::NameColorEnemy);
  }
  Team2V2WatchBattleOver();
}

// Pays the others when no killer is credited: each character except the victim runs KillSelf, and
// in two against two the victim's team-mates are passed over.
void GameMgr::PayCrownBonus(PlayerRootScript* victim) {
  int bonus = 0;
  for (const auto& ref : characterAllList) {
    PlayerRootScript* other = ref.get();
    PlayerInfo* in = InfoOf(other);
    if (!in || other == victim) continue;
    if (IsTeam2V2() && OnTeamOf(other, victim)) continue;
    in->KillSelf(victim);
    // Overwritten on each turn, so the feed shows what the last paid character got, not the sum of
    // all.
    bonus = in->score_kill_self_delta;
  }
  MultiPlayerMgr::SyncKingIds();
  // Only the number shown becomes 0; the scores paid in the loop stay.
  if (ParkourMap()) bonus = 0;
  // Empty values fill the places of the killer's uuid and name, so the victim's uuid and name stay
  // third and fourth, as in KillPlayer's feed.
  const rt::Variant none;
  switch (mode) {
    case BattleMode::RandomJoinOrCreate:
    case BattleMode::CreateOrJoinRoom:
    case BattleMode::Team1:
      Fire("uib", "PlayeWasKill", {none, none, Text(UuidOf(victim)), Text(NameOf(victim)), rt::Variant(bonus)});
      break;
    case BattleMode::Team2V2:
      Fire("uib", "PlayeDie2V2",
           {Text(UuidOf(victim)), Text(NameOf(victim)), rt::Variant(IsLocalTeam(victim)), rt::Variant(bonus)});
      break;
    case BattleMode::T1WildMelee:
      Fire("uib", "PlayeWasKill", {none, none, Text(UuidOf(victim)), Text(NameOf(victim))});
      break;
    case BattleMode::T1PK:
      break;
    default:
      rt::Debug::LogError(std::string("unsuport mode=") + BattleModeName(mode));
      break;
  }
}

// Order matters here: the victim leaves the survivors, the kill is scored, the last damager is
// cleared, and only then is the victim revived or the level's end checked. RemoveCharacter passes
// force for someone who leaves: such a death is scored but not added to the map's kill counts, and
// brings no revive in the modes that have one.
void GameMgr::KillPlayer(PlayerRootScript* victim, bool force) {
  if (has_run_game_round_over || !rt::IsAlive(victim)) return;
  if (!BattleServer::IsNetwork()) {
    KillPlayerOffline(victim);
    return;
  }
  // ChangeSceneLevel sets this lock and InitMemberWhenGameStart lifts it, so deaths between two
  // levels are dropped.
  if (KillLocking) return;
  // The level's end was decided here when its last-but-one knock-out asked for the next level: a
  // knock-out after that counts on no client. (The host's later damage reaches the others behind
  // the relay's level decision, where their lock drops it; counted here, the scoreboards differ.)
  if (HasSendChangeMap) return;
  // Once the race's result is processed, later deaths must not change it.
  if (ParkourMap())
    if (ParkourGameMgr* race = ParkourGameMgr::ins(); race && race->_has_process_game_result) return;
  const bool local = PlayerRootScript::IsSelf(victim);
  if (mode != BattleMode::T1WildMelee && mode != BattleMode::T1PK && local)
    Fire("ui", "BattleMapComment_TriggerShow", {kPlayerDie});
  // Done before anything is scored, because the two-left timer and CheckLevelEnd below count this
  // list as the survivors without the victim.
  std::erase_if(characterWhoIsNotDeath, [victim](const rt::Ref<PlayerRootScript>& r) { return r.get() == victim; });
  if (IsInLobby) {
    // One death in the lobby is enough to leave it: with no survivors CheckLevelEnd asks for the
    // next level at once if no boss type is set, and nothing is scored.
    characterWhoIsNotDeath.clear();
  } else {
    WildMeleeMgr::SomeoneBeKill(victim);
    if (local) Fire("uib", "SelfDie");
    PlayerRootScript* killer = victim->lastTakeDamager();
    PlayerInfo* killerInfo = InfoOf(killer);
    // A fall, a self-inflicted death or a damager without info takes the other branch, where the
    // remaining characters are paid instead.
    if (killer && killer != victim && killerInfo) {
      // KillSomeone changes the score itself and returns only whether the kill is credited. The
      // gain is the difference: from 20 to 23 shows 3.
      const int before = killerInfo->score;
      const bool credited = killerInfo->KillSomeone(victim);
      if (!force) BattleMapStatisticKillNum(credited);
      int gained = killerInfo->score - before;
      // A victim with flyAble is the boss of a 3V1 level. Boss3V1Die adds its own score, measured
      // separately so that the feed shows kill and bonus as one number.
      if (victim->flyAble) {
        const int beforeBoss = killerInfo->score;
        Boss3V1Die(killer, credited);
        gained += killerInfo->score - beforeBoss;
      }
      if (ParkourMap()) gained = 0;
      if (credited) {
        // Built once for all modes; those with a shorter or different feed pick single entries
        // from it.
        const std::array<rt::Variant, 5> feed{Text(killerInfo->uuid()), Text(killerInfo->base_info_name),
                                              Text(UuidOf(victim)), Text(NameOf(victim)), rt::Variant(gained)};
        switch (mode) {
          case BattleMode::CreateOrJoinRoom:
            Fire("uib", "PlayeWasKill", feed);
            break;
          case BattleMode::Team2V2:
            if (OnTeamOf(killer, victim)) {
              int bonus = 0;
              // Only reads: no score changes here. The last opponent in the list with info
              // supplies the number, as in PayCrownBonus.
              for (const auto& ref : characterAllList) {
                PlayerRootScript* other = ref.get();
                if (other && other != victim && other->info && !OnTeamOf(other, victim))
                  bonus = other->info->score_kill_self_delta;
              }
              Fire("uib", "PlayeWasKillTeam2V2SameTeam",
                   {feed[0], feed[1], feed[2], feed[3], rt::Variant(IsLocalTeam(victim)), rt::Variant(bonus)});
              Client::AI::AIManager::DeadBecauseOfMember(victim, killer);
            } else {
              Fire("uib", "PlayeWasKill", feed);
              Client::AI::AIManager::DeadBecauseOfEnemy(victim, killer);
            }
            break;
          case BattleMode::RandomJoinOrCreate:
          case BattleMode::Team1:
            Fire("uib", "PlayeWasKill", feed);
            Client::AI::AIManager::DeadBecauseOfEnemy(victim, killer);
            break;
          case BattleMode::T1WildMelee:
            // This mode's feed goes out without the gained score.
            Fire("uib", "PlayeWasKill", {feed[0], feed[1], feed[2], feed[3]});
            break;
          case BattleMode::T1PK:
            break;
          default:
            rt::Debug::LogError(std::string("unsuport mode=") + BattleModeName(mode));
            break;
        }
        // The number over the victim appears only on the client whose own character made the kill,
        // and only when there is something to show.
        if (gained > 0 && mode != BattleMode::T1WildMelee && mode != BattleMode::T1PK &&
            IsLocalPlayersCharacter(killer) && victim->info)
          victim->info->ShowDeathScore(gained);
        // Only credited kills count as first blood; deaths paid through PayCrownBonus do not.
        CheckFirstBlood();
      } else {
        PayCrownBonus(victim);
      }
      if (rt::Rigidbody* torso = victim->rigTorso.get()) {
        if (rt::GameObject* effect = BattleEffects::Show(kHeadShot, torso->position() + rt::Vector3(0, 1, 0), 3)) {
          std::vector<rt::ParticleSystem*>& systems = headShotSystems;
          effect->GetComponentsInChildren(true, systems);
          // The effect takes the victim's colour, not the killer's.
          for (auto* ps : systems)
            if (victim->info) ps->main.startColor = victim->info->myEffectColor;
          systems.clear();
        }
      }
      // Comes after the feed, so the score from the crown is not mixed into the gain shown for the
      // kill; KingOfNormalBattle reports its own difference.
      if (victim->flyAble) KingOfNormalBattle(killer);
    } else {
      // A boss that dies without a separate killer must still end the round; when there is no
      // damager, Boss3V1Die only shows the closing effect.
      if (victim->flyAble && !ParkourMap()) Boss3V1Die(victim->lastTakeDamager(), true);
      if (!force) BattleMapStatisticKillNum(false);
      PayCrownBonus(victim);
    }
  }
  // Cleared only after its last use above; otherwise a later fall would be credited to the
  // attacker of an earlier life.
  victim->SetLastTakeDamager(nullptr);
  if (PlayerInfo* in = victim->info.get()) in->Die();
  // Tests for exactly two, so the timer is set when three become two and is not set again when two
  // become one.
  if (GameSelector::map_game_mode == MapGameMode::Normal && !IsInLobby && characterWhoIsNotDeath.size() == 2)
    leftTwoAudioTimer = 10;
  // In these modes the dead come back, so the method returns before CheckLevelEnd and a death does
  // not end the level. A forced death gets no revive, because that character is leaving.
  if (!IsInLobby && (EntryMode == BattleEntryMode::T1WildMelee || EntryMode == BattleEntryMode::T1MeleePK)) {
    DestroyReviveShield(victim);
    if (!force)
      if (WildMeleeMgr* melee = WildMeleeMgr::ins()) melee->ReliveController(victim);
    return;
  }
  // The same holds for a race: the dead return to the track and the survivor count decides
  // nothing.
  if (ParkourLevel(*this)) {
    DestroyReviveShield(victim);
    if (!force) StartRoutine(CoParkourRevivePlayer(victim));
    return;
  }
  CheckLevelEnd(victim);
}

// Decides from the survivors whether this death ends the level. KillPlayer must already have
// removed the victim from characterWhoIsNotDeath.
void GameMgr::CheckLevelEnd(PlayerRootScript* victim) {
  MultiPlayerMgr* room = MultiPlayerMgr::ins();
  if (IsTeam2V2()) {
    const size_t n = characterWhoIsNotDeath.size();
    // Nobody left ends the level without a winner: the block below is skipped, so no crown is
    // given.
    bool over = n < 1;
    if (n >= 1 && n <= 2) {
      int team1 = 0, team2 = 0;
      for (const auto& ref : characterWhoIsNotDeath) {
        PlayerRootScript* p = ref.get();
        const int team = p ? p->GetTeamId() : 0;
        if (team == 1)
          ++team1;
        else if (team == 2)
          ++team2;
      }
      // Two survivors of team 1 end the level, since team 2 counts 0; one survivor on each side
      // lets it go on.
      if (team1 == 0 || team2 == 0) {
        over = true;
        // SyncStartGame sets this flag and sends the matching report with 0, so the closing report
        // with 1 goes out at most once per start.
        if (team2V2StartReportData) {
          team2V2StartReportData = false;
          Fire("data", "_Team2V2ReportData",
               {rt::Variant(std::to_string(team2v2BattleJuShu)), rt::Variant(GetCurrentCustomId()), rt::Variant(1)});
        }
        KingOfTeam2v2();
        Client::AI::AIManager::Win(team1 == 0 ? 2 : 1);
      }
    }
    // The victim's run of crowns ends with each death, even on the winning side; KingOfTeam2v2
    // raises the run of survivors only.
    if (PlayerInfo* in = victim->info.get()) {
      in->king_ids_num = 0;
      in->SyncKingType();
    }
    if (over) {
      leftTwoAudioTimer = -1;
      // No crown holder is named: the winners were crowned above, and SyncStartGame skips its
      // crown step in this mode.
      if (room) room->SendChangeMap(LoadMapInfo{30, 0, 0});
    }
    return;
  }
  int alive = 0;
  for (const auto& ref : characterWhoIsNotDeath)
    if (ref) ++alive;
  switch (_BossType) {
    case BossType::_None: {
      // With the usual 1, the last but one death ends the level. With 0, the last character has to
      // die too.
      if (alive <= LeftPlayerToStartNextGame) {
        int kingId = 0;
        for (const auto& ref : characterWhoIsNotDeath)
          if (PlayerRootScript* p = ref.get()) {
            kingId = p->syncPlayer ? p->syncPlayer->id : 0;
            break;
          }
        int64_t winnerUuid = 0;
        // Stays 0 unless a computer-controlled character survived; AIManager gets it below.
        for (const auto& ref : characterWhoIsNotDeath)
          if (PlayerRootScript* p = ref.get(); p && p->IsAI && p->info) winnerUuid = p->info->luuid();
        // A pending override with the limit still at 1 means the survivor is not to be crowned.
        // Both settings serve one level end and go back to 0 and 1 below.
        if (LeftPlayerToStartNextGame == 1 && OverrideKingUUID >= 1) kingId = 0;
        OverrideKingUUID = 0;
        LeftPlayerToStartNextGame = 1;
        // One request per level: KillPlayer ignores further deaths once this is set, and the next
        // level's start clears it.
        if (!HasSendChangeMap) {
          HasSendChangeMap = true;
          SyncablePlayer* kingSync = room ? room->GetSyncPlayer(kingId) : nullptr;
          if (kingSync && kingSync->controller) KingOfNormalBattle(kingSync->controller.get());
          leftTwoAudioTimer = -1;
          if (room) room->SendChangeMap(LoadMapInfo{30, kingId, 0});
        }
        Client::AI::AIManager::Team1RoundOver(winnerUuid);
      }
      fmt::memory_buffer text;
      fmt::format_to(std::back_inserter(text), " kill  left:{}  all:{}", alive, characterAllList.size());
      rt::Debug::Log(std::string_view(text.data(), text.size()));
      break;
    }
    case BossType::_3V1: {
      // The boss's own death is settled in Boss3V1Die, so only the timer is left to reset.
      if (victim->flyAble) {
        leftTwoAudioTimer = -1;
        return;
      }
      // The boss counts among the survivors, so more than one alive means challengers are still
      // fighting.
      if (alive > 1) return;
      if (PlayerRootScript* boss = BossController.get()) {
        KingOfNormalBattle(boss);
      } else {
        // With no boss object to crown, the first survivor gets the crown and the round ends
        // without counting a win for the boss.
        for (const auto& ref : characterWhoIsNotDeath)
          if (PlayerRootScript* p = ref.get()) {
            KingOfNormalBattle(p);
            break;
          }
        leftTwoAudioTimer = -1;
        SendGameRoundOverOnly();
        return;
      }
      [[fallthrough]];
    }
    case BossType::_4VNPC: {
      // The test is for this type alone: a 3V1 level falls through with one survivor, the boss,
      // while here every listed character must be dead.
      if (_BossType == BossType::_4VNPC && alive > 0) return;
      leftTwoAudioTimer = -1;
      SendGameRoundOverOnly();
      Fire("uib", "BossSpecialLevelBossWin");
      if (mapStatistic) mapStatistic->bossWin = 1;
      break;
    }
    default:
      break;
  }
}

void GameMgr::KillPlayerOffline(PlayerRootScript* victim) {
  SceneLevelInfo* level = topSceneLevelInfo();
  const Serializable::Map* map = level ? level->CurrentSerializeMap.get() : nullptr;
  // Offline, only expansion maps and parkour maps go on after a death. A level without map data
  // counts as a plain one.
  if (!map || (!map->map_expansion && map->MapInfoMode != int(MapGameMode::Parkour))) {
    // Every death ends the round; nothing is scored.
    ShowRoundText();
    if (GameMgrExtensionBase* e = ext.get()) e->OnIsNetworkFalseKillPlayerDone();
    return;
  }
  DestroyReviveShield(victim);
  if (BattleServer::battlemode != BattleServer::BattleGameMode::StoryMode) {
    StartRoutine(CoParkourRevivePlayer(victim));
    return;
  }
  // Story play has no revive of its own: the race shows its death panel and its clock stops,
  // unless the run's time is already up (the time-out has been reported instead).
  ParkourGameMgr* race = ParkourGameMgr::ins();
  if (!race || race->HasEndOfflineMode()) return;
  race->StartRoutine(race->ShowUIWhenPlayerDeath());
  race->SetOfflineEnableTimeCount(false, 0);
}
