/*
 * Registers GameSelector as a script type and returns its mode to Normal on a static reset.
 */
#include "game/core/game_selector.h"

#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"

RT_STATIC_RESET(GameSelector, { GameSelector::map_game_mode = MapGameMode::Normal; });

RT_TYPE(GameSelector, rt::ScriptBehaviour) {}
