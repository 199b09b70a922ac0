#pragma once
// A bot brain for the user's own fighter in a battle road. The fighter stays the user's for the
// battle's rules (no bot), and a user's fighter walks only as hard as the stick is pushed: while
// the brain thinks, its thumb holds the stick at full tilt, so its moves walk as a bot's do. For
// the rest of the frame the stick is as the user left it.
#include "characters/bots/simple_ai2.h"

class LocalFighterBrain final : public SimpleAI2 {
 public:
  void Update() override;

  // Puts a brain on the room's local fighter once it exists. The room's bot brains think on the
  // host only; this one stands for the user at this client, so it thinks here, host or not.
  static void DriveLocalFighter();
};
