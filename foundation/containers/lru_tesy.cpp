/*
 * Registers the recency list's test component with the engine's type registry.
 */
#include "foundation/containers/lru_tesy.h"

#include "runtime/engine/type_registry.h"

RT_TYPE(LRUTesy, rt::ScriptBehaviour) {}
