#pragma once
// Holds the map game mode of the coming or current battle, written by the scripts' mode choices
// and the custom-room rules, read throughout the battle code.
#include "game/core/battle_types.h"
#include "runtime/engine/component.h"

class GameSelector : public rt::ScriptBehaviour {
 public:
  // Normal until set.
  static inline MapGameMode map_game_mode = MapGameMode::Normal;
  static void SetNextGameModeIsParkour() { map_game_mode = MapGameMode::Parkour; }
};
