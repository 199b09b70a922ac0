#pragma once
// The wild melee and melee PK mode: what the game manager's round clock and black-hole schedule
// use of it. (Lives, revival and results come with the mode itself.)
#include "runtime/engine/component.h"

class WildMeleeMgr : public rt::MonoBehaviour {
 public:
  static WildMeleeMgr* ins() { return ins_.get(); }
  // Seconds the final black hole lasts; 10 at start-up, set by the scripts on entering the mode.
  static inline float BlockDurationTime = 10;
  // Forwards the round's whole seconds (elapsed, left) to the scripts.
  static void SyncGameTime(int elapsed, int left);

  void Awake() override;
  void OnDestroy() override;

 private:
  static inline rt::Ref<WildMeleeMgr> ins_;
  friend struct WildMeleeMgrReset;
};
