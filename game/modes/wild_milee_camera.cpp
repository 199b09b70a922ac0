/*
 * Takes the follow camera's level limits from the four edge walls and reports that there is no
 * start wait.
 */
#include "game/modes/wild_milee_camera.h"

#include "characters/body/player_root_script.h"
#include "game/core/game_mgr.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"

void WildMileeCamera::CheckEdge() {
  GameMgr* mgr = GameMgr::ins();
  if (!mgr) return;
  const EdgeBoxGaming& box = mgr->edgebox_gaming;
  rt::Transform* left = box.GetEdgebox_leftTransform();
  rt::Transform* right = box.GetEdgebox_rightTransform();
  rt::Transform* up = box.GetEdgebox_upTransform();
  rt::Transform* down = box.GetEdgebox_downTransform();
  // All four walls or none: with one missing the limits keep their previous values instead of
  // mixing old and new.
  if (!left || !right || !up || !down) return;
  // World z falls from left to right, so the right wall gives the minimum: walls at 20 (left) and
  // -20 (right) give -20 to 20.
  _levelXMin = right->position().z;
  _levelXMax = left->position().z;
  _levelYMin = down->position().y;
  _levelYMax = up->position().y;
}

bool WildMileeCamera::Waiting() {
  // The wait covers a level backdrop fading in; scenes here carry no fading backdrop, so there is
  // nothing to wait for.
  _hasWait = true;
  return false;
}

RT_TYPE(WildMileeCamera, rt::ScriptBehaviour) {
  t.Field("_distanceX", &WildMileeCamera::_distanceX);
  t.Field("_distanceY", &WildMileeCamera::_distanceY);
  t.Field("_defaultSmoothTime", &WildMileeCamera::_defaultSmoothTime);
  t.Field("_headDistance", &WildMileeCamera::_headDistance);
}
