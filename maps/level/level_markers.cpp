#include "maps/level/level_markers.h"

#include "runtime/engine/type_registry.h"

RT_TYPE(Kill, rt::MonoBehaviour) {}
RT_TYPE(EdgeDieParticle, rt::MonoBehaviour) {}
