#include "game/modes/game_offline_mode.h"

#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"

RT_STATIC_RESET(GameOfflineMode, { OfflineMode::GameOfflineMode::LoadMapJson.clear(); });
RT_TYPE(OfflineMode::GameOfflineMode, rt::ScriptBehaviour) {}
