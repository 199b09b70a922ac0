#pragma once
// The ten body systems the entity layer runs over every character: six per frame, four per
// physics step, in this order.
#include "foundation/entities/entity_mgr.h"

#define BODY_SYSTEM(Name)                           \
  class Name {                                      \
   public:                                          \
    static void Run(const DOTS::EntityTable& list); \
  };

// Per frame.
BODY_SYSTEM(PlayerMiscUpdateSystem)
BODY_SYSTEM(PlayerInfoSystem)
BODY_SYSTEM(YAxisRotationSystem)
BODY_SYSTEM(KeepBalanceSystem)
BODY_SYSTEM(PlayerStepSystem)
class PlayerOptUpdateSystem {
 public:
  static void Run(const DOTS::EntityTable& list);

 private:
  static bool IsBits(int a, int b) { return (a & b) == b; }
};
// Per physics step.
BODY_SYSTEM(MovetivationSystem)
BODY_SYSTEM(StandupSystem)
BODY_SYSTEM(ApplyGravitySystem)
BODY_SYSTEM(StandSystem)

#undef BODY_SYSTEM

namespace BodySystems {
// Registers the ten systems with the entity layer once, in their order.
void RegisterAll();
}  // namespace BodySystems
