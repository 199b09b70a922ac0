#pragma once
// The parkour race manager of a battle scene: present only during a parkour race. (This holds its
// instance; the race itself comes with the parkour mode.)
#include "runtime/engine/component.h"

class ParkourGameMgr : public rt::MonoBehaviour {
 public:
  // The live race manager, or null.
  static ParkourGameMgr* ins() { return ins_.get(); }
  static void ClearIns() { ins_.reset(); }

  // The race result of the level was processed: revives are refused from then on.
  bool has_process_game_result = false;

  // Becomes the instance and marks the map being played as a parkour map.
  void Awake() override;
  void OnDestroy() override;

 private:
  static inline rt::Ref<ParkourGameMgr> ins_;
  friend struct ParkourGameMgrReset;
};
