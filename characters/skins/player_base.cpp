/*
 * Registers PlayerBase without a factory; its constructor is protected anyway.
 */
#include "characters/skins/player_base.h"

#include "runtime/engine/type_registry.h"

RT_TYPE(PlayerBase, rt::ScriptBehaviour) { t.NoFactory(); }
