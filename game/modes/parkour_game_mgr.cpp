/*
 * Runs the parkour race, both as timed rounds and as the offline story run. In a round, a touch of
 * the finish is judged by the host when online, broadcast, and applied on each client to the
 * round's list and the match totals. The count in Update then closes the round, which adds the
 * penalties and leads either to the next level and GameStart or to the match result.
 * HasProcessCurrentRound and _has_process_game_result keep these steps from happening twice, and a
 * non-host's clock is set again from the host's messages. The story run has its own clock and
 * reports to Lua.
 */
#include "game/modes/parkour_game_mgr.h"

#include <algorithm>
#include <cmath>

#include "account/bridge/voice_mgr.h"
#include "app/resources/effects_loader.h"
#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "characters/combat/player_health.h"
#include "characters/combat/player_info.h"
#include "characters/controls/ui_movement_ui.h"
#include "combat/audio/audio_loader.h"
#include "combat/audio/audio_mgr.h"
#include "foundation/config/dev_config.h"
#include "foundation/core/events.h"
#include "foundation/core/kept_fire.h"
#include "foundation/util/utils.h"
#include "game/core/character_placement.h"
#include "game/core/game_mgr.h"
#include "game/core/game_selector.h"
#include "game/core/revive_shield.h"
#include "game/modes/parkour_count_down.h"
#include "game/modes/sync_map_object_parkour_final_point.h"
#include "game/modes/ui_offline_mode_battle.h"
#include "game/modes/ui_parkour_mode.h"
#include "net/battle/battle_server.h"
#include "net/battle/msg.h"
#include "net/battle/msg_stream.h"
#include "net/battle/multi_player_mgr.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/joint.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/camera.h"

struct ParkourGameMgrReset {
  static void Run() {
    ParkourGameMgr::ins_.reset();
    // The limit is static, so a value set for one story level would otherwise carry over into the
    // next run.
    ParkourGameMgr::OfflineModeEndTime = 120;
  }
};
RT_STATIC_RESET(ParkourGameMgr, { ParkourGameMgrReset::Run(); });

RT_TYPE(ParkourGameMgr, rt::ScriptBehaviour) {
  t.Field("_has_process_game_result", &ParkourGameMgr::_has_process_game_result);
  t.Field("time_start", &ParkourGameMgr::time_start);
  t.Field("RoundNum", &ParkourGameMgr::RoundNum);
  t.Field("playerNum", &ParkourGameMgr::playerNum);
  t.Field("HasCountNum", &ParkourGameMgr::HasCountNum);
  t.Field("HasProcessCurrentRound", &ParkourGameMgr::HasProcessCurrentRound);
  t.Field("has_count_down_10_start", &ParkourGameMgr::has_count_down_10_start);
  t.Field("time_since_count_down_start", &ParkourGameMgr::time_since_count_down_start);
  t.Field("self_reach_final", &ParkourGameMgr::self_reach_final);
  t.Field("currentRoundTime", &ParkourGameMgr::currentRoundTime);
  t.StaticField("OfflineModeEndTime", &ParkourGameMgr::OfflineModeEndTime);
  t.Field("OfflineTime", &ParkourGameMgr::OfflineTime);
  t.Field("EnableTimeCount", &ParkourGameMgr::EnableTimeCount);
}

namespace {

// No finish counts in the first seconds of a round, on any client.
constexpr float kFinishGate = 15;
// The online host may decide finishes a little earlier; they are ignored everywhere until the gate.
constexpr float kHostFinishGate = 10;
// The final count after the first finish, and the penalty of a non-finisher over the first time.
constexpr float kFinalCount = 10;
// How long a non-host that closed the last round by its own count waits for the host's result
// (real-time clock) before it sends its own.
constexpr float kHostResultWait = 30;
constexpr float kEffectLife = 5;
constexpr float kEffectPlaneX = -15;
constexpr int kFirstFinisherLayer = 8;

float Now() { return rt::Time::realtimeSinceStartup(); }

// An effect's name in the device language: its "_EN" form unless the language is Chinese.
struct EffectName {
  std::string zh, en;
  const std::string& Get() const { return DevConfig::LocalLanguage() != 0 ? en : zh; }
};
const EffectName& FirstFinishEffect() {
  static const EffectName name{"Effects_NO1", "Effects_NO1_EN"};
  return name;
}
const EffectName& FinishEffect() {
  static const EffectName name{"Effects_finish", "Effects_finish_EN"};
  return name;
}
const EffectName& UnfinishedEffect() {
  static const EffectName name{"Effects_unfinished", "Effects_unfinished_EN"};
  return name;
}

PlayerInfo* InfoOf(const PlayerRootScript* p) { return p ? p->info.get() : nullptr; }

// Racers are matched by uuid and not by object. A missing character or info matches nobody, not
// even another missing one.
bool SameRacer(const PlayerRootScript* a, const PlayerRootScript* b) {
  const PlayerInfo* x = InfoOf(a);
  const PlayerInfo* y = InfoOf(b);
  return x && y && x->uuid() == y->uuid();
}

// The list can hold references whose character is gone, so its size alone would count too many.
int LiveCharacters(const GameMgr* mgr) {
  if (!mgr) return 0;
  return int(std::count_if(mgr->characterAllList.begin(), mgr->characterAllList.end(),
                           [](const rt::Ref<PlayerRootScript>& r) { return bool(r); }));
}

bool OnlineHost() { return BattleServer::IsNetwork() && BattleServer::IsHost(); }

void Broadcast(const std::shared_ptr<MsgStream>& msg) {
  if (BattleServer* server = BattleServer::ins()) server->Broadcast(msg);
}

}  // namespace

// Places 1, 2, 3 and 4 give 5, 3, 2 and 1 points; from place 5 on it is 0.
int32_t ParkourGameMgr::RankToScore(int32_t place) { return place == 1 ? 5 : std::max(0, 5 - place); }

void ParkourGameMgr::Awake() {
  ins_ = this;
  GameSelector::map_game_mode = MapGameMode::Parkour;
  MAX_TICK_SYNC_TIME = DevConfig::ParkourSyncStatusInterval;
  PreloadEffects();
  arriveTarget_ = Base::SharedText("arriveTarget");
  CharacterPlacement::Prime();
  // A full room's finishes, totals and pins: the lists grow during play otherwise.
  constexpr size_t kRacersRoom = 8;
  _all_final_datas.reserve(kRacersRoom);
  closedRoundDatas.reserve(kRacersRoom);
  _all_total_final_datas.reserve(kRacersRoom);
  timesBeforeClose_.reserve(kRacersRoom);
  joints.reserve(kRacersRoom);
}

// Loads ahead what the race shows and plays later, so that nothing has to be loaded in the middle
// of a run. The effects are taken by the same language-dependent name that is used when they are
// shown.
void ParkourGameMgr::PreloadEffects() {
  if (EffectsLoader* effects = EffectsLoader::ins()) {
    for (const EffectName* e : {&FirstFinishEffect(), &FinishEffect(), &UnfinishedEffect()})
      effects->PreloadBattle(e->Get());
    for (const char* name : {"count down_10", "Effects_revive", "Effects_defense"}) effects->PreloadBattle(name);
  }
  if (AudioLoader* audio = AudioLoader::ins())
    for (const char* sound :
         {"parkour_win_text_01.wav", "parkour_lose_text_01.wav", "count_down_01.wav", "game_parkour_save_point_01.wav"})
      audio->LoadAudio("Sounds", sound);
}

void ParkourGameMgr::OnDestroy() {
  // A newer manager may already have registered itself; its entry must survive the old one's end.
  if (ins_.get() == this) ins_.reset();
}

void ParkourGameMgr::SetOfflineEnableTimeCount(bool cancount, int way) {
  EnableTimeCount = cancount;
  // A non-zero `way` also freezes or resumes game time along with the story clock; with 0 the game
  // runs on and just the clock stops.
  if (way != 0) rt::Time::SetTimeScale(cancount ? 1.0f : 0.0f);
}

rt::Routine ParkourGameMgr::ShowUIWhenPlayerDeath() {
  co_await rt::WaitForSeconds{2};
  // A manager replaced or torn down meanwhile stays quiet.
  if (ins_.get() == this) Base::Events::ins()->FireLua("ParkourGameMgr", "StoryModePlayerDeath");
}

// ---- story run ----

void ParkourGameMgr::EnableOfflineModeCountDown() { StartRoutine(CoEnableOfflineModeCountDown()); }

rt::Routine ParkourGameMgr::CoEnableOfflineModeCountDown() {
  co_await rt::WaitForSeconds{1};
  if (ins_.get() == this) EnableTimeCount = true;
}

void ParkourGameMgr::DecreaseOfflineModeTime(float time) {
  // OfflineTime counts upwards, so taking from it gives the player time: with a limit of 120,
  // lowering 50 by 10 raises the time left from 70 to 80.
  OfflineTime -= time;
  Base::Events::ins()->FireLua("ui", "ResetOfflineModeStar");
}

void ParkourGameMgr::RevivePlayerForce() {
  GameMgr* mgr = GameMgr::ins();
  PlayerRootScript* self = PlayerRootScript::self();
  if (!mgr || !self) return;
  mgr->ParkourRevivePlayer(self);
  // Starts the clock again and re-arms the two one-time reports. OfflineTime stays as it is, so
  // after a time-out it has to be lowered as well, or the next update reports the run unfinished
  // again.
  EnableTimeCount = true;
  HasShowUnfinished = false;
  HasShowFinished = false;
}

void ParkourGameMgr::StoryUpdate() {
  if (EnableTimeCount) OfflineTime += rt::Time::deltaTime();
  // Two stages: with a limit of 120 the flag is set once the clock passes 110, and from then on
  // the time-out at 120 is looked for. HasShowUnfinished keeps the damage and the report to one
  // time until a revive clears it.
  if (has_count_down_10_start) {
    if (OfflineTime >= OfflineModeEndTime && !HasShowUnfinished) {
      // Enough to pass any damage protection.
      constexpr int kTimeOutDamage = 20000;
      if (GameMgr::ins())
        if (PlayerRootScript* self = PlayerRootScript::self(); self && self->health)
          self->health->TakeDamageSelf(nullptr, kTimeOutDamage);
      Base::Events::ins()->FireLua("ParkourGameMgr", "StoryModeUnfinished");
      HasShowUnfinished = true;
    }
  } else if (OfflineTime > OfflineModeEndTime - kFinalCount) {
    has_count_down_10_start = true;
  }
  ++counter;
  if (UIOfflineModeBattle* hud = UIOfflineModeBattle::ins()) {
    hud->SetCurrTime(OfflineModeEndTime - OfflineTime);
    // The Lua side hears the time on every tenth update only, while the HUD's own clock is set
    // each frame.
    if (counter % 10 == 0) Base::Events::ins()->FireLua("ui", "TimeToDriveUI", {rt::Variant(OfflineTime)});
  }
}

void ParkourGameMgr::StoryReachFinalPoint(rt::Collider* other) {
  // Measured on the real-time clock since the level start, not on OfflineTime, so time during
  // which the story clock stood still counts towards the gate.
  if (!(Now() - time_start > kHostFinishGate) || HasShowFinished || !other) return;
  // Only the local racer completes the run: a crate pushed into the finish does not.
  PlayerRootScript* self = PlayerRootScript::self();
  if (!self || other->transform()->root()->GetComponent<PlayerRootScript>() != self) return;
  // Stopping the clock keeps the time-out from being reached after the run is complete.
  EnableTimeCount = false;
  HasShowFinished = true;
  Base::Events::ins()->FireLua("ParkourGameMgr", "StoryModeFinished", {rt::Variant(OfflineTime)});
  if (self->info) self->info->CanTakeDamage = false;
  SyncMapObjectParkourFinalPoint* finish = SyncMapObjectParkourFinalPoint::ins();
  // The story run has one racer to pin, so the first anchor will do; rounds choose the anchor by
  // seat.
  rt::Rigidbody* anchor = finish && !finish->rigs.empty() ? finish->rigs.front().get() : nullptr;
  rt::Rigidbody* knee = nullptr;
  if (auto* tag = self->GetComponentInChildren<TagPlayerLeftKnee>(true)) knee = tag->GetComponent<rt::Rigidbody>();
  if (anchor && knee) BindJoint(anchor, knee);
}

// ---- totals ----

ParkourTotalFinalData* ParkourGameMgr::TotalOf(const PlayerRootScript* who) {
  // The result points into the vector, so it must not be kept across CompleteTotals, which may add
  // entries and move the storage.
  for (ParkourTotalFinalData& e : _all_total_final_datas)
    if (SameRacer(e.who.get(), who)) return &e;
  return nullptr;
}

// Gives each racer still without a total an entry at zero. Entries are only appended, so the
// positions that timesBeforeClose_ relies on stay the same.
void ParkourGameMgr::CompleteTotals() {
  GameMgr* mgr = GameMgr::ins();
  if (!mgr) return;
  for (const auto& ref : mgr->characterAllList)
    if (PlayerRootScript* p = ref.get(); p && p->info && !TotalOf(p)) _all_total_final_datas.push_back({ref, 0, 0});
}

// ---- rounds ----

void ParkourGameMgr::GameStart() {
  // The next level came before this client's own count closed the round (the host's count ran out
  // first and it asked for the level): the round closes now, as that count would have closed it.
  if (BattleServer::IsNetwork() && time_start > 0 && !HasProcessCurrentRound && !_has_process_game_result)
    CloseRound(CloseBy::NextLevel);
  // A value above 0 also marks the race as running: until then Update does no round work. It must
  // follow the late close above, which tests the previous round's value.
  time_start = Now();
  PrepareCountDown10();
  // The finish pins of the last level go before the new run, so the racers can move again; their
  // seat flags are cleared with them.
  for (const auto& j : joints)
    if (rt::ConfigurableJoint* joint = j.get()) rt::Object::Destroy(joint);
  joints.clear();
  HasBindJoint.fill(false);
  _all_final_datas.clear();
  GameMgr* mgr = GameMgr::ins();
  if (mgr)
    for (const auto& ref : mgr->characterAllList)
      if (PlayerInfo* in = InfoOf(ref.get())) {
        // ReachFinalPoint refuses a racer with a place above 0, so one left over would bar the
        // racer from finishing the new round.
        in->num_final_point = 0;
        in->parkour_revive_point_id = -1;
      }
  if (UIParkourMode* hud = UIParkourMode::ins()) {
    hud->SyncRankList(_all_final_datas);
    hud->SetCurrentRound(RoundNum, DevConfig::ParkourRoundNum());
    hud->ChangeTimeRevImage(0);
    // The finish list's heads now, not at the round's first finish.
    if (mgr)
      for (const auto& ref : mgr->characterAllList)
        if (const PlayerInfo* in = InfoOf(ref.get())) hud->HeadSprite(in->team_index);
  }
  if (OnlineHost()) SendRound();
  // Reopens the round for finishes. From here on, a finish goes into the current list again and no
  // longer through LateFinish.
  HasProcessCurrentRound = false;
  self_reach_final = false;
  if (mgr) mgr->EnableParkourCameraFollowCharacter();
  has_count_down_10_start = false;
  time_since_count_down_start = 0;
  currentRoundTime = 0;
  UIMovementUI::TrySetActive(true);
}

// Sends the round number, the count of totals, then for each a 64-bit id and a 32-bit score, the
// order in which SyncParkourRoundNum reads them. A racer whose character is gone is written with
// id 0, so the count still matches the entries.
void ParkourGameMgr::SendRound() {
  auto msg = Msg::MsgGameParkourRound(RoundNum, int32_t(_all_total_final_datas.size()));
  for (const ParkourTotalFinalData& e : _all_total_final_datas) {
    const PlayerInfo* in = InfoOf(e.who.get());
    msg->WriteInt64(in ? in->luuid() : 0).WriteInt32(e.totalScore);
  }
  Broadcast(msg);
}

void ParkourGameMgr::Update() {
  if (BattleServer::battlemode == BattleServer::BattleGameMode::StoryMode) StoryUpdate();
  if (!(time_start > 0) || !BattleServer::IsNetwork()) return;
  const float dt = rt::Time::deltaTime();
  const float now = Now();
  // The timer runs on every client but just the host sends, so a client that becomes host carries
  // on without extra setup.
  time_tick_for_sync_time += dt;
  if (time_tick_for_sync_time > MAX_TICK_SYNC_TIME) {
    time_tick_for_sync_time = 0;
    if (BattleServer::IsHost()) Broadcast(Msg::MsgGameParkourSyncStatus(now - time_start));
  }
  const float elapsed = now - time_start;
  // If the round limit were 100 s, the final count would start once the clock passes 90. A local
  // racer already at the finish gets no numbers on screen, but the count runs all the same.
  if (!has_count_down_10_start && elapsed > DevConfig::ParkourMaxRoundTime() - kFinalCount) {
    if (!self_reach_final) StartRoutine(CoCountDown10Ani());
    has_count_down_10_start = true;
    if (UIParkourMode* hud = UIParkourMode::ins()) hud->ChangeTimeRevImage(1);
  }
  if (has_count_down_10_start) {
    // Past the last round there is nothing left to close, and the HUD clock below stays as it was.
    if (RoundNum > DevConfig::ParkourRoundNum()) return;
    time_since_count_down_start += dt;
    // The first flag stops a second close before the next GameStart; the second stops a close once
    // the match result is in.
    if (time_since_count_down_start >= kFinalCount && !HasProcessCurrentRound && !_has_process_game_result)
      ProcessRoundEnd();
  }
  if (UIParkourMode* hud = UIParkourMode::ins()) {
    GameMgr* mgr = GameMgr::ins();
    // Shows the running clock until the local racer finishes, then the stored finish time.
    hud->SetCurrentTime(mgr && mgr->GameHasStartForMap() && !self_reach_final ? elapsed : currentRoundTime);
  }
}

void ParkourGameMgr::ProcessRoundEnd() {
  // True means that another round follows, so there is no result to handle yet.
  if (CloseRound(CloseBy::Count)) return;
  // The host's last finishes may still be on their way to a non-host whose count ran out first:
  // the host's result comes after all of them.
  if (BattleServer::IsNetwork() && !BattleServer::IsHost())
    StartRoutine(CoAwaitHostResult());
  else
    ProcessGameResult();
}

rt::Routine ParkourGameMgr::CoAwaitHostResult() {
  // Lets OnBeginHost see the wait, so that a client made host meanwhile sends the result at once
  // instead of sitting out the time.
  awaitingHostResult_ = true;
  const float until = Now() + kHostResultWait;
  while (!_has_process_game_result && Now() < until) co_await rt::NextFrame{};
  awaitingHostResult_ = false;
  if (!_has_process_game_result) ProcessGameResult();
}

// Ends the current round on this client and returns true if another one follows. How it was closed
// matters: after a heard result no further round is begun, and just the client's own count asks
// for the next level.
bool ParkourGameMgr::CloseRound(CloseBy by) {
  // Set first, so a finish that arrives from now on is handled by LateFinish.
  HasProcessCurrentRound = true;
  CompleteTotals();
  timesBeforeClose_.clear();
  // The times before the penalties, in the order of the totals, so LateFinish can take the
  // penalties back.
  for (const ParkourTotalFinalData& e : _all_total_final_datas) timesBeforeClose_.push_back(e.time);
  PenaliseNonFinishers(_all_final_datas, true);
  // Set for non-finishers as well, so the HUD clock stops and no final count starts for this
  // round.
  self_reach_final = true;
  if (UIParkourMode* hud = UIParkourMode::ins()) hud->SyncRankList(_all_final_datas);
  // Kept because the current list is emptied below when another round follows, while a late finish
  // still needs this one.
  closedRoundDatas = _all_final_datas;
  closedRoundNum = RoundNum;
  ++closedRounds;
  GameMgr* mgr = GameMgr::ins();
  MultiPlayerMgr* room = MultiPlayerMgr::ins();
  const bool waiting = room && !room->lazyCreatePlayers.empty();
  // Another round needs rounds left and someone to race: more than one live character, or players
  // still waiting to be created.
  if (by != CloseBy::HeardResult && RoundNum < DevConfig::ParkourRoundNum() && (LiveCharacters(mgr) > 1 || waiting)) {
    ++RoundNum;
    if (mgr && !HasCountNum) {
      // The number of racers is taken once, at the end of the first round that has a successor,
      // and stays the same from then on.
      HasCountNum = true;
      playerNum = LiveCharacters(mgr);
    }
    _all_final_datas.clear();
    // A level that is already here needs no request.
    if (by == CloseBy::Count) ReStart();
    has_count_down_10_start = false;
    time_since_count_down_start = 0;
    return true;
  }
  // After the last round this takes RoundNum past the configured number, for instance to 4 of 3.
  // Other methods test exactly that to see that no more finishes count and no level is to be
  // requested.
  ++RoundNum;
  if (mgr)
    for (const auto& ref : mgr->characterAllList)
      if (PlayerInfo* in = InfoOf(ref.get())) in->num_final_point = 0;
  has_count_down_10_start = false;
  time_since_count_down_start = 0;
  return false;
}

// Adds the penalty to the total time of everyone without a finish in `round` and lists them with
// time 0. Scores are left alone. `show` plays the unfinished effect for the local racer.
void ParkourGameMgr::PenaliseNonFinishers(std::vector<ParkourFinalData>& round, bool show) {
  GameMgr* mgr = GameMgr::ins();
  if (!mgr) return;
  // `round` holds the finishers only, in finish order.
  const float penalty = round.empty() ? DevConfig::ParkourMaxRoundTime() : round.front().time + kFinalCount;
  // A copy, so the loop is not disturbed if the character list changes meanwhile.
  const auto everyone = mgr->characterAllList;
  for (const auto& ref : everyone) {
    PlayerRootScript* p = ref.get();
    if (!InfoOf(p)) continue;
    // A finisher is in the list with its time (no finish counts before 15 s, so never 0).
    bool listed = false, finished = false;
    for (const ParkourFinalData& d : round)
      if (SameRacer(d.who.get(), p)) {
        listed = true;
        finished = finished || d.time > 0;
      }
    if (finished) continue;
    if (ParkourTotalFinalData* total = TotalOf(p)) total->time += penalty;
    if (!listed) round.push_back({ref, 0, 0});
    if (show && PlayerRootScript::IsSelf(p)) ShowCameraEffect(UnfinishedEffect().Get(), "parkour_lose_text_01.wav");
  }
}

// Puts a finish into a round that is already closed. Say A finished at 40 and B and C were each
// given 50: when B's 45 arrives, the times go back to those before the penalties, B gets 45 and 3
// points for place 2, and C gets its 50 again. This happens only before the next GameStart, so no
// time of a new round is undone.
void ParkourGameMgr::LateFinish(PlayerRootScript* racer, float time) {
  for (const ParkourFinalData& d : closedRoundDatas)
    if (SameRacer(d.who.get(), racer) && d.time > 0) return;
  // The totals as they were before the round's penalties; the finish then counts as it did on
  // the host (the same sums in the same order), and the penalties are made again after it.
  for (size_t i = 0; i < timesBeforeClose_.size() && i < _all_total_final_datas.size(); ++i)
    _all_total_final_datas[i].time = timesBeforeClose_[i];
  // Drops the non-finishers listed with time 0, so that the size after the new entry is the
  // racer's place.
  std::erase_if(closedRoundDatas, [](const ParkourFinalData& d) { return !(d.time > 0); });
  closedRoundDatas.push_back({racer, time, 0});
  const int32_t place = int32_t(closedRoundDatas.size());
  CompleteTotals();
  const int32_t score = RankToScore(place);
  closedRoundDatas.back().score = float(score);
  if (ParkourTotalFinalData* total = TotalOf(racer)) {
    total->time += time;
    total->totalScore += score;
  }
  // Taken again with this finish included, so that another late one builds on it and does not undo
  // it.
  timesBeforeClose_.clear();
  for (const ParkourTotalFinalData& e : _all_total_final_datas) timesBeforeClose_.push_back(e.time);
  // The local racer's unfinished effect was already played when the round closed, so it is not
  // shown again.
  PenaliseNonFinishers(closedRoundDatas, false);
  // Past the last round the current list is the closed one.
  if (RoundNum > DevConfig::ParkourRoundNum()) _all_final_datas = closedRoundDatas;
  if (UIParkourMode* hud = UIParkourMode::ins()) hud->SyncRankList(closedRoundDatas);
  if (PlayerRootScript::IsSelf(racer)) currentRoundTime = time;
  ++closedRoundEdits;
  if (GameMgr* mgr = GameMgr::ins()) mgr->BattleMapStatisticParkourArrive(time);
}

// Only an online host asks for the next level; the finish places are cleared on every client that
// gets here.
void ParkourGameMgr::ReStart() {
  if (OnlineHost()) StartRoutine(CoRequestNextLevel());
  if (GameMgr* mgr = GameMgr::ins())
    for (const auto& ref : mgr->characterAllList)
      if (PlayerInfo* in = InfoOf(ref.get())) in->num_final_point = 0;
}

rt::Routine ParkourGameMgr::CoRequestNextLevel() {
  co_await rt::WaitForSeconds{1};
  // 30 asks the server for the next level; it answers every client with the real one.
  if (MultiPlayerMgr* room = MultiPlayerMgr::ins()) room->SendChangeMap(LoadMapInfo{30, 0, 0});
}

void ParkourGameMgr::OnBeginHost() {
  // With the round still open nothing was missed: this client's own count will close it and, as
  // host, ask for the level.
  if (!HasProcessCurrentRound) return;
  // Past the last round there is no level to ask for; a result this client waited for from the
  // previous host is its own to send now.
  if (RoundNum > DevConfig::ParkourRoundNum()) {
    if (awaitingHostResult_ && !_has_process_game_result) ProcessGameResult();
    return;
  }
  // The previous host may have left between the round end and its level request.
  ReStart();
}

void ParkourGameMgr::RechangeCamera() {
  GameMgr* mgr = GameMgr::ins();
  if (BattleServer::battlemode != BattleServer::BattleGameMode::StoryMode) {
    // Past the last round the sliding camera is used and the result flag stays set; between rounds
    // the flag is cleared so that finishes can count again.
    if (RoundNum > DevConfig::ParkourRoundNum()) {
      if (mgr) mgr->EnableParkourCameraSlider();
      return;
    }
    if (RoundNum <= 0) return;
    if (UIParkourMode* hud = UIParkourMode::ins()) hud->ResetFinal();
    _has_process_game_result = false;
  }
  if (mgr) mgr->EnableParkourCameraFollowCharacter();
}

// ---- the match result ----

void ParkourGameMgr::ProcessGameResult() {
  // Keeps a second caller, such as the wait running out after a change of host, from broadcasting
  // the result again.
  if (_has_process_game_result) return;
  if (BattleServer::IsNetwork()) Broadcast(Msg::MsgGameParkourProcessResult());
  SyncProcessGameResult();
}

void ParkourGameMgr::SyncProcessGameResult() {
  VoiceMgr::DestroyVoiceMgr();
  for (const ParkourTotalFinalData& e : _all_total_final_datas)
    if (PlayerInfo* in = InfoOf(e.who.get())) in->num_final_point = 0;
  // The result can come both from this client and from a message; the statistics and the result
  // routine must run once.
  if (_has_process_game_result) return;
  StartRoutine(_ProcessGameResult());
  if (GameMgr* mgr = GameMgr::ins()) mgr->UploadBattleStatistic();
  _has_process_game_result = true;
}

void ParkourGameMgr::SyncHeardGameResult() {
  // The host's result can arrive before this client's own count has run out. The round is closed
  // first, so that its penalties are in the totals the result is made from.
  if (!HasProcessCurrentRound && !_has_process_game_result && time_start > 0) CloseRound(CloseBy::HeardResult);
  SyncProcessGameResult();
}

// ---- finishes ----

void ParkourGameMgr::ReachFinalPoint(rt::Collider* other) {
  // Decides whether a touch of the finish counts. Online just the host goes on from here; the
  // other clients learn of it through SyncReachFinalPoint. The story run has its own handling.
  float gate = kFinishGate;
  if (BattleServer::IsNetwork()) {
    if (!BattleServer::IsHost()) return;
    gate = kHostFinishGate;
  } else if (BattleServer::battlemode == BattleServer::BattleGameMode::StoryMode) {
    StoryReachFinalPoint(other);
    return;
  }
  if (!other) return;
  PlayerRootScript* racer = other->transform()->root()->GetComponent<PlayerRootScript>();
  PlayerInfo* in = InfoOf(racer);
  if (!in) return;
  const int32_t seat = in->id_in_room;
  // Seats outside 1 to 4 have no pin flag.
  if (seat < 1 || seat > int32_t(HasBindJoint.size())) return;
  const float time = Now() - time_start;
  // Rejects a racer that has already finished or is not alive, a touch before the gate, a seat
  // that is already pinned, and anything after the round or match is closed.
  if (in->num_final_point > 0 || in->isNotAlive || _has_process_game_result || !(time > gate) ||
      RoundNum > DevConfig::ParkourRoundNum() || HasBindJoint[size_t(seat - 1)] || HasProcessCurrentRound)
    return;
  if (BattleServer::IsNetwork()) {
    // A touch at 12 s passes the host's gate and is sent, but SyncReachFinalPoint ignores it on
    // all clients, the host included. As no place is given, the racer can still finish with a
    // later touch.
    Broadcast(Msg::MsgGameParkourReachFinalPoint(uint8_t(seat), time));
    SyncReachFinalPoint(seat, time);
  } else if (BattleServer::battlemode == BattleServer::BattleGameMode::Normal) {
    SyncReachFinalPoint(seat, time);
  }
}

void ParkourGameMgr::SyncReachFinalPoint(int32_t seat, float time) {
  GameMgr* mgr = GameMgr::ins();
  if (!mgr || _has_process_game_result) return;
  // A NaN or negative time would corrupt the totals for the whole match.
  if (!std::isfinite(time) || time < 0) {
    rt::Debug::LogWarning("parkour finish with a bad time ignored, seat " + std::to_string(seat));
    return;
  }
  const bool online = BattleServer::IsNetwork();
  if (online && seat <= 0) return;
  // No finish counts in a round's first seconds. The time is the deciding client's round clock:
  // judged by its own, re-based clock, a late clock would drop a finish the host counted (bots
  // reach the flag early and count at 15.0 s).
  if (time < kFinishGate) return;
  PlayerRootScript* racer = nullptr;
  for (const auto& ref : mgr->characterAllList) {
    PlayerRootScript* p = ref.get();
    if (!InfoOf(p)) continue;
    if (!online || p->info->id_in_room == seat) {
      racer = p;
      break;
    }
  }
  if (!racer) return;
  // Decided before the host closed the round, heard after this client closed it by its own count
  // (the next level comes after every finish of the round).
  if (HasProcessCurrentRound) {
    // The closed round's list and totals are corrected there; the current list belongs to the next
    // round by now.
    LateFinish(racer, time);
    return;
  }
  for (const ParkourFinalData& d : _all_final_datas)
    if (SameRacer(d.who.get(), racer)) return;
  // The list is in finish order, so its size after adding is the place: the third entry is place
  // 3.
  _all_final_datas.push_back({racer, time, 0});
  const int32_t place = int32_t(_all_final_datas.size());
  racer->info->num_final_point = place;
  // With everybody in there is nothing to wait for: the count is moved to its end, and the next
  // Update closes the round.
  if (place >= LiveCharacters(mgr)) time_since_count_down_start = kFinalCount;
  // Must come before the lookup below, or a racer that joined late would have no entry to receive
  // its time and points.
  CompleteTotals();
  const int32_t score = RankToScore(place);
  _all_final_datas.back().score = float(score);
  if (ParkourTotalFinalData* total = TotalOf(racer)) {
    total->time += time;
    total->totalScore += score;
  }
  FinishEffectsAndPin(racer, place == 1);
  if (UIParkourMode* hud = UIParkourMode::ins()) hud->SyncRankList(_all_final_datas);
  // The local racer's view changes to the sliding camera, its clock stops at the time the host
  // sent, and the controls are hidden until GameStart.
  if (PlayerRootScript::IsSelf(racer)) {
    self_reach_final = true;
    mgr->EnableParkourCameraSlider();
    currentRoundTime = time;
    UIMovementUI::TrySetActive(false);
  }
  mgr->BattleMapStatisticParkourArrive(time);
}

void ParkourGameMgr::FinishEffectsAndPin(PlayerRootScript* who, bool first) {
  SyncMapObjectParkourFinalPoint* finish = SyncMapObjectParkourFinalPoint::ins();
  if (!InfoOf(who) || !GameMgr::ins() || !finish || HasProcessCurrentRound) return;
  const bool self = PlayerRootScript::IsSelf(who);
  // The first finish starts the final count early, however much of the round's time is left.
  if (first && !has_count_down_10_start) {
    // The finisher's own screen shows its finish instead of the count.
    if (!self) StartRoutine(CoCountDown10Ani());
    has_count_down_10_start = true;
  }
  if (self) {
    rt::GameObject* effect =
        ShowCameraEffect((first ? FirstFinishEffect() : FinishEffect()).Get(), "parkour_win_text_01.wav");
    if (effect && first && rt::Camera::main()) Utils::ChangeLayer(effect->transform(), kFirstFinisherLayer);
    // A local racer who comes in during the count no longer sees the numbers; the round's count
    // itself goes on.
    _StopCountDown10Ani();
    Base::FireLuaKept("ui", "BattleMapComment_TriggerShow", {arriveTarget_});
  }
  who->info->CanTakeDamage = false;
  const int32_t seat = who->info->id_in_room;
  // Seats 1 to 4 use flags 0 to 3; the clamp keeps other values inside the array, so seat 0 falls
  // on flag 0 and seat 6 on flag 3.
  HasBindJoint[size_t(std::clamp(seat, 1, 4) - 1)] = true;
  rt::Rigidbody* knee = nullptr;
  if (auto* tag = who->GetComponentInChildren<TagPlayerLeftKnee>(true)) knee = tag->GetComponent<rt::Rigidbody>();
  const auto& rigs = finish->rigs;
  // Each seat has its own anchor, seat 2 using the second. With fewer than four anchors, a seat
  // beyond them, an empty anchor or no knee, the hip is made kinematic below and holds the racer
  // in place instead.
  if (rigs.size() >= 4 && seat <= int32_t(rigs.size()) && knee) {
    if (rt::Rigidbody* anchor = rigs[size_t(std::max(seat, 1) - 1)].get()) {
      BindJoint(anchor, knee);
      return;
    }
  }
  if (rt::Rigidbody* hip = who->hipRig.get()) hip->SetIsKinematic(true);
}

// Ties `end` to `start` at one point: movement is locked on all three axes while rotation is free,
// so the body hangs from the pin and can swing.
void ParkourGameMgr::BindJoint(rt::Rigidbody* start, rt::Rigidbody* end) {
  if (!start || !end) return;
  auto* joint = start->gameObject()->AddComponent<rt::ConfigurableJoint>();
  using M = rt::ConfigurableJointMotion;
  joint->SetAngularXMotion(M::Free);
  joint->SetAngularYMotion(M::Free);
  joint->SetAngularZMotion(M::Free);
  rt::SoftJointLimit none;
  none.limit = 0;
  joint->SetAngularYLimit(none);
  joint->SetHighAngularXLimit(none);
  joint->SetAngularZLimit(none);
  joint->SetLowAngularXLimit(none);
  joint->SetXMotion(M::Locked);
  joint->SetYMotion(M::Locked);
  joint->SetZMotion(M::Locked);
  // The pin is put where the knee is at this moment, converted to the local space of `start`, in
  // which joint anchors are given.
  joint->SetAnchor(start->transform()->InverseTransformPoint(end->transform()->position()));
  joint->SetConnectedBody(end);
  // Remembered so that GameStart can destroy the pin before the next round.
  joints.emplace_back(joint);
}

// Shows an effect in front of the camera with its sound and returns it, or null when it could not
// be loaded; in that case the sound is not played either.
rt::GameObject* ParkourGameMgr::ShowCameraEffect(const std::string& name, std::string_view sound) {
  EffectsLoader* loader = EffectsLoader::ins();
  rt::GameObject* effect = loader ? loader->LoadBattle(name, nullptr, true) : nullptr;
  if (!effect) return nullptr;
  AudioMgr::PlayInGameSound(effect, sound);
  ReviveShield::Expire(effect, kEffectLife);
  if (rt::Camera* camera = rt::Camera::main()) {
    const rt::Vector3 c = camera->transform()->position();
    // The depth on x is fixed, while y and z centre the effect on the camera. Parented with its
    // world position kept, it then moves along with the camera.
    effect->transform()->SetPosition({kEffectPlaneX, c.y, c.z});
    effect->transform()->SetParent(camera->transform(), true);
  }
  return effect;
}

// ---- messages ----

void ParkourGameMgr::SyncGameParkourSyncStatus(MsgStream& msg) {
  if (BattleServer::IsHost()) return;
  const float value = msg.Float();
  if (!std::isfinite(value) || value < 0) {
    rt::Debug::LogWarning("parkour clock with a bad time ignored");
    return;
  }
  // Moves the round's start so that the local clock reads what the host sent: with 42.5 received
  // at local time 100, the start becomes 57.5. The message's travel time is not added, so this
  // clock runs slightly behind.
  if (value > 0) time_start = Now() - value;
}

void ParkourGameMgr::SyncParkourRoundNum(MsgStream& msg) {
  if (BattleServer::IsHost()) return;
  const int32_t round = msg.Int();
  if (round > 0) {
    // The host's number replaces the client's own, so a client that counted differently is back in
    // step.
    RoundNum = round;
    if (UIParkourMode* hud = UIParkourMode::ins()) hud->SetCurrentRound(RoundNum, DevConfig::ParkourRoundNum());
  }
  const int32_t n = msg.Int();
  // At most one entry per seat, and only as many as the body holds.
  constexpr int32_t kSeats = 4;
  constexpr int kEntryBytes = 12;
  if (n > kSeats) rt::Debug::LogWarning("parkour round message with " + std::to_string(n) + " totals");
  // A negative count gives no pass at all, and a larger one stops after four entries.
  for (int32_t i = 0; i < std::min(n, kSeats); ++i) {
    // A body that ends early leaves the remaining totals as they are instead of reading past its
    // end.
    if (!msg.stream || msg.stream->Remaining() < kEntryBytes) break;
    const int64_t luuid = msg.Long();
    const int32_t total = msg.Int();
    // Only scores are taken over, and only for racers already in the totals; an unknown id is read
    // and dropped. Times stay this client's own sums.
    for (ParkourTotalFinalData& e : _all_total_final_datas)
      if (const PlayerInfo* in = InfoOf(e.who.get()); in && in->luuid() == luuid) e.totalScore = total;
  }
}

// ---- the final countdown display ----

void ParkourGameMgr::PrepareCountDown10() {
  // The display is built once and reused while it exists; after it has gone with a level, the next
  // call makes a new one.
  if (count_down_10) return;
  EffectsLoader* loader = EffectsLoader::ins();
  rt::GameObject* go = loader ? loader->LoadBattle("count down_10", nullptr, true) : nullptr;
  if (!go) return;
  count_down_10 = go;
  count_down_10_script = go->GetComponent<ParkourCountDown10>();
  // Noted before the object is moved, so each count is placed from the original x and the offset
  // does not add up from round to round.
  countDown10X_ = go->transform()->position().x;
  if (rt::Camera* camera = rt::Camera::main()) go->transform()->SetParent(camera->transform(), true);
  // Made ready but hidden; CoCountDown10Ani switches it on when the count starts.
  go->SetActive(false);
}

bool ParkourGameMgr::CountDown10Shown() const {
  const rt::GameObject* go = count_down_10.get();
  return go && go->activeSelf();
}

rt::Routine ParkourGameMgr::CoCountDown10Ani() {
  PrepareCountDown10();
  if (rt::GameObject* go = count_down_10.get()) {
    rt::Transform* t = go->transform();
    if (rt::Camera* camera = rt::Camera::main()) {
      // The main camera may be another one than when the object was made.
      if (t->parent() != camera->transform()) t->SetParent(camera->transform(), true);
      const rt::Vector3 c = camera->transform()->position();
      t->SetPosition({countDown10X_ - 5, c.y + 6, c.z});
    }
    go->SetActive(true);
  }
  // Shows 10 down to 1, a second each. Hiding the object is the way to stop this loop: it checks
  // before each number and ends without touching the display again.
  for (int i = 0; i < 10; ++i) {
    // Hidden by a local finish, or gone with the level: the count is over for this screen.
    if (!CountDown10Shown()) co_return;
    if (ParkourCountDown10* script = count_down_10_script.get()) script->SetText(std::to_string(10 - i));
    co_await rt::WaitForSeconds{1};
  }
  _StopCountDown10Ani();
}

void ParkourGameMgr::_StopCountDown10Ani() {
  if (rt::GameObject* go = count_down_10.get()) go->SetActive(false);
}
