#pragma once
// Beat: punches the opponent while within 1 unit both ways, at most once per beat interval,
// stepping into it; holding a gun it shoots instead; farther away it chases.
#include "characters/bots/aai_behavior.h"

class AIBehaviorBeat : public AAIBehavior {
 public:
  using AAIBehavior::AAIBehavior;
  EBehavior ID() const override { return EBehavior::Beat; }
  void OnEnter() override;
  void OnUpdate() override;
  // Real time of the last punch.
  float lastBeatTime = 0;
};
