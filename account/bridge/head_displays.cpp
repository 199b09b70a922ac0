#include "account/bridge/head_displays.h"

#include "runtime/engine/type_registry.h"

RT_TYPE(HeadIcon, rt::MonoBehaviour) {}
RT_TYPE(HeadWord, rt::MonoBehaviour) {}
