/*
 * Finds the behaviour's rectangle by a component lookup on each call; no pointer is cached.
 */
#include "runtime/ui/ui_behaviour.h"

#include "runtime/engine/game_object.h"

namespace rt {

RectTransform* UIBehaviour::rectTransform() const { return GetComponent<RectTransform>(); }

}  // namespace rt
