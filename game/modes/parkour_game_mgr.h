#pragma once
// The parkour race manager of a battle scene: up to four racers run from the start points to the
// finish; the first finisher starts the final ten seconds; places score points; a match is a series
// of rounds, one level load each, and after the last one the totals rank the racers. Online the
// host decides who finished and when, every client keeps its own lists and clock and ends each
// round by itself. Offline (always host) the same code runs without messages and without rounds.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"
#include "runtime/engine/fwd.h"
#include "runtime/engine/variant.h"

class MsgStream;
class ParkourCountDown10;
class PlayerRootScript;
namespace rt {
class Collider;
class ConfigurableJoint;
class Rigidbody;
}  // namespace rt

// One finish entry of the current round.
struct ParkourFinalData {
  rt::Ref<PlayerRootScript> who;
  // Seconds from the round start to the finish; 0 for a racer who did not finish.
  float time = 0;
  // The place score of this finish (0 for a non-finisher).
  float score = 0;
};

// One racer's totals over the match.
struct ParkourTotalFinalData {
  rt::Ref<PlayerRootScript> who;
  // Sum of the racer's round times, penalties included, in seconds.
  float time = 0;
  int32_t totalScore = 0;
};

class ParkourGameMgr : public rt::ScriptBehaviour {
 public:
  // The live race manager, or null.
  static ParkourGameMgr* ins() { return ins_.get(); }
  static void ClearIns() { ins_.reset(); }

  // Place score: 5 for the first, then 3, 2, 1, and 0 from the fifth place on.
  static int32_t RankToScore(int32_t place);
  // The totals ranked: more points first, then the lower time (equal in both: as they were).
  static std::vector<ParkourTotalFinalData> RankTotals(std::vector<ParkourTotalFinalData> totals);

  // ---- the race ----
  // The current round's finishes in the order they came, then the round end's non-finishers.
  std::vector<ParkourFinalData> _all_final_datas;
  // At most one per racer (matched by uuid), for the whole match.
  std::vector<ParkourTotalFinalData> _all_total_final_datas;
  // Real-time clock at the round start; non-host clients re-base it from the host's clock message.
  // 0 before the first round start.
  float time_start = 0;
  // The current round, 1 at creation; beyond the round count once the match is over.
  int32_t RoundNum = 1;
  // The number of racers, taken once at the first round end that leads to another round.
  int32_t playerNum = 0;
  bool HasCountNum = false;
  // By seat - 1: that racer is pinned at the finish this round.
  std::array<bool, 4> HasBindJoint{};
  // The pin joints made this round.
  std::vector<rt::Ref<rt::ConfigurableJoint>> joints;
  // The current round's end has been processed.
  bool HasProcessCurrentRound = false;
  // The round this client closed last, as closed (finishers in order, then the non-finishers), kept
  // until the next round starts: a finish the host decided before its own close may reach this
  // client after it closed the round by its own count, and joins this list then.
  std::vector<ParkourFinalData> closedRoundDatas;
  int32_t closedRoundNum = 0;
  // Rounds closed so far, and changes to the closed round's list since its close.
  int32_t closedRounds = 0;
  int32_t closedRoundEdits = 0;
  // The match result processing has started: revives and new characters are refused from then on.
  bool _has_process_game_result = false;
  // The final ten-second count runs.
  bool has_count_down_10_start = false;
  // Seconds (scaled frame time) since the final count started.
  float time_since_count_down_start = 0;
  // Seconds since the last clock broadcast, and the broadcast period (from the build settings).
  float time_tick_for_sync_time = 0;
  float MAX_TICK_SYNC_TIME = 10;
  // The local racer finished or the round is over: the HUD clock stops at currentRoundTime.
  bool self_reach_final = false;
  float currentRoundTime = 0;
  // The final countdown display and its component: made hidden at each round start (a level load
  // takes it away), shown for the count.
  rt::Ref<rt::GameObject> count_down_10;
  rt::Ref<ParkourCountDown10> count_down_10_script;

  // Round start: clears the round's state, shows the round, and on an online host sends the totals.
  void GameStart();
  // Each level start: past the last round the free camera; otherwise the HUD takes the finish again
  // and the camera follows the local racer.
  void RechangeCamera();
  // This client became host: a round that ended may still need its next level requested.
  void OnBeginHost();
  // The finish point's trigger was entered by `other`.
  void ReachFinalPoint(rt::Collider* other);

  // ---- messages of the battle loop ----
  // The host's clock: seconds since its round start.
  void SyncGameParkourSyncStatus(MsgStream& msg);
  // A finish decided by the host (or by this client offline).
  void SyncReachFinalPoint(int32_t seat, float time);
  // The match is over: the results run once.
  void SyncProcessGameResult();
  // Another client's match result, as received: a client whose own count has not yet closed the
  // round closes it first, as that count would (the non-finishers' penalties, the round's list),
  // so that its totals hold what the sender's hold however late either runs.
  void SyncHeardGameResult();
  // The host's round number and totals.
  void SyncParkourRoundNum(MsgStream& msg);

  // A pin: a configurable joint on `start` holding `end` where it is now.
  void BindJoint(rt::Rigidbody* start, rt::Rigidbody* end);

  // ---- the final countdown display ----
  // Shows 10 .. 1 in front of the camera, one per second, then hides itself.
  rt::Routine CoCountDown10Ani();
  // Hides the display at once.
  void _StopCountDown10Ani();
  // The display is shown.
  bool CountDown10Shown() const;

  // The results of the match (ranking, script events, account report, disconnect).
  rt::Routine _ProcessGameResult();

  // ---- story run (offline) ----
  // Seconds the scripts allow the run; 120 at program start.
  static inline float OfflineModeEndTime = 120;
  // The run clock, in seconds.
  float OfflineTime = 0;
  // The run clock is running.
  bool EnableTimeCount = false;
  // The run clock has reached the end time.
  bool HasEndOfflineMode() const { return OfflineTime >= OfflineModeEndTime; }
  // Starts or stops the run clock; with `way` not 0 the time scale follows it (1 running, 0 not).
  void SetOfflineEnableTimeCount(bool cancount, int way);
  // A death before the time is up: 2 s of scaled time later, while this manager is still the live
  // one, the scripts are told ("ParkourGameMgr", "StoryModePlayerDeath").
  rt::Routine ShowUIWhenPlayerDeath();
  // The run clock starts 1 s after the start countdown's "go" (scaled time).
  void EnableOfflineModeCountDown();
  static void SetOfflineModeEndTime(float endtime) { OfflineModeEndTime = endtime; }
  // Takes `time` off the run clock; the scripts redraw their stars.
  void DecreaseOfflineModeTime(float time);
  float GetOfflineTime() const { return OfflineTime; }
  // A checkpoint keeps the run clock; a rewind goes back to it.
  void SetLastOfflineTime() { lastOfflineTime = OfflineTime; }
  void BackToLastOfflineTime() { OfflineTime = lastOfflineTime; }
  // Revives the local racer (at its last checkpoint, else the start) and runs the clock again.
  void RevivePlayerForce();

  float lastOfflineTime = 0;
  bool HasShowUnfinished = false;  // the time-out was handled
  bool HasShowFinished = false;    // the finish was handled
  uint64_t counter = 0;            // frames of story play

  // Becomes the instance, marks the map being played as a parkour map, and loads the effects and
  // sounds of finishes, revives and the final count (so a race's first finish loads nothing).
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  // The racer's total entry, or null.
  ParkourTotalFinalData* TotalOf(const PlayerRootScript* who);
  // Every character gets a total entry (all of them when the list is empty).
  void CompleteTotals();
  // The round end of this client: non-finishers' penalties, then the next round or the match end.
  void ProcessRoundEnd();
  // What closes a round: this client's own count, another client's match result, or the next
  // level arriving before this client's count ran out (the host asked for it already).
  enum class CloseBy { Count, HeardResult, NextLevel };
  // The round end's bookkeeping; true when another round follows (never when closed by a heard
  // result), false when the match's result is due.
  bool CloseRound(CloseBy by);
  // The non-finishers of `round` get the round's penalty on their totals (and an entry at the end
  // of the list); the local one sees the "unfinished" effect when `show`.
  void PenaliseNonFinishers(std::vector<ParkourFinalData>& round, bool show);
  // A host finish heard after this client closed its round: the finish takes its place in the
  // closed round and the non-finishers' penalties are made again from the totals before them.
  void LateFinish(PlayerRootScript* racer, float time);
  // The last round closed by a non-host's own count: the host's result (after every finish it
  // decided) is waited for; without it in time, this client sends its own.
  rt::Routine CoAwaitHostResult();
  // Next round: the host asks for the next level after 1 s; every racer's place is cleared.
  void ReStart();
  rt::Routine CoRequestNextLevel();
  // Sends (online) and applies the match result.
  void ProcessGameResult();
  // The countdown, the local racer's finish effect, and the pin of a finisher.
  void FinishEffectsAndPin(PlayerRootScript* who, bool first);
  // A finish or non-finish effect in front of the main camera, gone after 5 s or with the scene.
  rt::GameObject* ShowCameraEffect(const std::string& name, std::string_view sound);
  // Broadcasts the round and the totals (the host at each round start).
  void SendRound();
  // The story run's frame: its clock, the time-out, the offline HUD.
  void StoryUpdate();
  // The story run's finish, reached by `other`.
  void StoryReachFinalPoint(rt::Collider* other);
  rt::Routine CoEnableOfflineModeCountDown();
  void PreloadEffects();
  // The display made (hidden) if it is not there: made at a round start, a count mid-round has it.
  void PrepareCountDown10();
  // Each total entry's time before the closed round's penalties (by list position).
  std::vector<float> timesBeforeClose_;
  // A non-host waits for the host's match result.
  bool awaitingHostResult_ = false;
  // The display template's own depth (x) before it goes in front of the camera.
  float countDown10X_ = 0;
  // The local finish event's value, made with the manager (a finish then copies a shared text).
  rt::Variant arriveTarget_;

  static inline rt::Ref<ParkourGameMgr> ins_;
  friend struct ParkourGameMgrReset;
};
