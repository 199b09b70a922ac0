/*
 * Registers the hook and ticker types with the engine as script behaviours and stamps a death
 * record with the current game time.
 */
#include "game/core/game_mgr_extension_base.h"

#include "characters/body/player_root_script.h"
#include "runtime/engine/time.h"
#include "runtime/engine/type_registry.h"

RT_TYPE(GameMgrExtensionBase, rt::ScriptBehaviour) {}
RT_TYPE(GameSelectorTicker, rt::ScriptBehaviour) {}
RT_TYPE(Game::GameTicker, rt::ScriptBehaviour) {}

DeadCache::DeadCache(PlayerRootScript* p) : player(p), time(rt::Time::time()) {}
