#pragma once
// The parkour race manager of a battle scene: present only during a parkour race. (This holds its
// instance and the story run's clock as the kill handler uses it; the race itself comes with the
// parkour mode.)
#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"

class ParkourGameMgr : public rt::ScriptBehaviour {
 public:
  // The live race manager, or null.
  static ParkourGameMgr* ins() { return ins_.get(); }
  static void ClearIns() { ins_.reset(); }

  // The race result of the level was processed: revives are refused from then on.
  bool has_process_game_result = false;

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

  // Becomes the instance and marks the map being played as a parkour map.
  void Awake() override;
  void OnDestroy() override;

 private:
  static inline rt::Ref<ParkourGameMgr> ins_;
  friend struct ParkourGameMgrReset;
};
