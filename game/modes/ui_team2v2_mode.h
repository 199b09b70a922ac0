#pragma once
// The two-against-two HUD. (This holds the team colours the game manager and the scoreboard
// read; the HUD itself comes with the team mode's screens.)
#include "runtime/engine/component.h"
#include "runtime/math/color.h"

class UITeam2V2Mode : public rt::ScriptBehaviour {
 public:
  // Names of the own team and of the enemy team.
  static inline const rt::Color NameColorTeam{36 / 255.0f, 239 / 255.0f, 1.0f, 1.0f};
  static inline const rt::Color NameColorEnemy{1.0f, 24 / 255.0f, 0.0f, 1.0f};
};
