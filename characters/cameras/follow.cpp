/*
 * Moves its object after the target in LateUpdate. The wanted position keeps the object's own x
 * and adds the offsets to the target's y and z; in team modes with a camera it is first limited to
 * the manager's edge box and then approached gradually, otherwise it is taken at once. If the
 * manager or an edge is missing in a team mode, the object stays where it is for that frame.
 */
#include "characters/cameras/follow.h"

#include <algorithm>
#include <cmath>

#include "game/core/game_mgr.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/math/math.h"
#include "runtime/render/camera.h"

namespace {

// The allowed centre range along one axis: `margin` inside both edges when the box is wider than
// the view, else the box's middle.
void AllowedRange(float a, float b, float view, float margin, float& lo, float& hi) {
  // For edges 0 and 60, a view of 20 and a margin of 3, the centre may range from 13 to 47.
  if (std::fabs(b - a) > view) {
    lo = a + view / 2 + margin;
    hi = b - view / 2 - margin;
  } else {
    lo = hi = (a + b) / 2;
  }
  // Margins can cross in a box barely wider than the view: edges 0 and 22 with the same view and
  // margin give 13 and 9, swapped to 9 and 13 for the clamp.
  if (lo > hi) std::swap(lo, hi);
}

}  // namespace

void Follow::Start() { _followCamera = GetComponent<rt::Camera>(); }

void Follow::LateUpdate() {
  rt::Transform* t = target.get();
  if (!t) return;
  rt::Transform* self = transform();
  const rt::Vector3 p = t->position();
  const rt::Vector3 here = self->position();
  rt::Vector3 desired(here.x, p.y + y + offset_y, p.z + offset_z);
  rt::Camera* cam = _followCamera.get();
  if ((GameMgr::mode == BattleMode::Team1 || GameMgr::mode == BattleMode::Team2V2) && cam) {
    GameMgr* mgr = GameMgr::ins();
    if (!mgr) return;
    const EdgeBoxGaming& box = mgr->edgebox_gaming;
    rt::Transform* left = box.GetEdgebox_leftTransform();
    rt::Transform* right = box.GetEdgebox_rightTransform();
    rt::Transform* up = box.GetEdgebox_upTransform();
    rt::Transform* down = box.GetEdgebox_downTransform();
    if (!left || !right || !up || !down) return;
    const float h = 2 * cam->orthographicSize();
    const float w = h * cam->aspect();
    float yLo, yHi, zLo, zHi;
    AllowedRange(down->position().y, up->position().y, h, kEdgeMarginY, yLo, yHi);
    // Right comes first because it is the lower z edge.
    AllowedRange(right->position().z, left->position().z, w, kEdgeMarginZ, zLo, zHi);
    if (cam->orthographic()) {
      desired.y = rt::Math::Clamp(desired.y, yLo, yHi);
      desired.z = rt::Math::Clamp(desired.z, zLo, zHi);
    }
    const float gap = rt::Vector3::Distance(here, desired);
    // The step shrinks with the gap: a gap of 4 over a 0.02 s frame moves 4 / 0.4 * 0.02 = 0.2.
    self->SetPosition(rt::Vector3::MoveTowards(here, desired, gap / kCatchUpTime * rt::Time::deltaTime()));
  } else {
    self->SetPosition(desired);
  }
  if (!ignoreRotation) self->SetRotation(t->rotation());
}
