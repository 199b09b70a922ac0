/*
 * Turns pointer positions into the measures and decisions that the controls share. A screen point
 * becomes a world point, then a local one, from which Measure takes angle and length, while
 * ReturnCheck and FarOut judge whether a drag cancels. No state stays here between calls: the
 * flags of a drag belong to the control and are passed in by reference.
 */
#include "characters/controls/control_input.h"

#include <cmath>

#include "characters/body/player_root_script.h"
#include "characters/combat/player_aggress.h"
#include "characters/controls/btn_cancel_fire.h"
#include "combat/weapons/armed_forces_gun.h"
#include "foundation/config/dev_config.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "runtime/math/math.h"
#include "runtime/render/animator.h"
#include "runtime/render/camera.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/rect_transform.h"

namespace ControlInput {

rt::Vector3 WorldPoint(rt::Camera* cam, rt::Transform* control, rt::Vector2 screen) {
  rt::Vector3 world;
  auto* rect = control ? control->GetComponent<rt::RectTransform>() : nullptr;
  if (rect && rt::RectTransformUtility::ScreenPointToWorldPointInRectangle(rect, screen, cam, world)) return world;
  // Without a rect or a hit on its plane the camera converts the point at depth 0; without a
  // camera the screen pixels serve as world coordinates.
  return cam ? cam->ScreenToWorldPoint({screen.x, screen.y, 0}) : rt::Vector3(screen.x, screen.y, 0);
}

rt::Vector3 LocalPoint(rt::Transform* space, const rt::Vector3& world) {
  rt::Vector3 p = space ? space->InverseTransformPoint(world) : world;
  p.z = 0;
  return p;
}

Drag Measure(rt::Camera* cam, rt::Transform* control, rt::Vector2 screen, float radius) {
  Drag m;
  m.p = LocalPoint(control, WorldPoint(cam, control, screen));
  m.A = std::atan2(m.p.y, m.p.x) * rt::Math::Rad2Deg;
  // atan2 answers from -180 to 180, so a point straight down, (0, -10), gives -90 and becomes 270.
  if (m.A < 0) m.A += 360;
  // Only d is clamped. For p (60, 80) and radius 50, d is 50 while p keeps its length of 100 for
  // the callers' area tests.
  m.d = rt::Math::Clamp(m.p.magnitude(), 0.0f, radius);
  return m;
}

Held HeldBy(PlayerRootScript* p) {
  if (!rt::IsAlive(p)) return Held::Nothing;
  PlayerAggress* a = p->aggress.get();
  ArmedForcesGun* gun = a ? a->attachedArmed() : nullptr;
  if (!gun) return Held::Nothing;
  if (!gun->isGun) return Held::Melee;
  return gun->enableMultiShoot ? Held::Automatic : Held::SingleShot;
}

void ResetCancelWidgets(BtnCancelFire* btn, rt::GameObject* cancelFireAni, rt::Image* cancelImage) {
  if (rt::IsAlive(btn)) btn->SetVisible(false);
  if (rt::IsAlive(cancelFireAni)) cancelFireAni->SetActive(false);
  if (rt::IsAlive(cancelImage)) cancelImage->gameObject()->SetActive(false);
}

bool ReturnCheck(bool inside, bool& hasMovedOut, bool& lastInside, rt::Image* cancelImage) {
  // A drag has to start with hasMovedOut false and lastInside true, or the press itself would
  // vibrate. Moving out sets hasMovedOut and answers false; moving back in vibrates once and
  // answers true.
  if (!inside) hasMovedOut = true;
  if (inside && !lastInside) Vibration::LightVibrate();
  lastInside = inside;
  if (rt::IsAlive(cancelImage)) cancelImage->gameObject()->SetActive(!inside);
  return hasMovedOut && inside;
}

bool FarOut(int mode, rt::Camera* cam, rt::Transform* control, rt::Vector2 screen, float cancelFireArea,
            BtnCancelFire* btn) {
  if (!control) return false;
  rt::Vector3 world = WorldPoint(cam, control, screen);
  if (mode == 2) {
    // Measured in the parent's space, because localPosition is given there too.
    rt::Vector3 inParent = LocalPoint(control->parent(), world);
    rt::Vector3 own = control->localPosition();
    own.z = 0;
    return rt::Vector3::Distance(inParent, own) > cancelFireArea;
  }
  // CheckIfTouch also updates the button's highlight, so asking in this mode changes what is
  // drawn.
  if (mode == 1) return rt::IsAlive(btn) && btn->CheckIfTouch(world);
  return false;
}

rt::Routine DelayedCancelButton(rt::Ref<BtnCancelFire> btn, std::function<bool()> stillWanted) {
  co_await rt::WaitForSecondsRealtime(0.3f);
  // The button may be gone or the finger lifted by now, so both are tested after the wait.
  if (btn && stillWanted && stillWanted()) btn->SetVisible(true);
}

void PlayPress(rt::Animator* uiAni) {
  if (DevConfig::MemoryOrCpuUseageTypeIsTie() || !rt::IsAlive(uiAni)) return;
  uiAni->Play("UIMovement");
}

void DropPressAnimationOnLowTier(rt::Animator* uiAni) {
  if (DevConfig::MemoryOrCpuUseageTypeIsTie() && rt::IsAlive(uiAni)) rt::Object::Destroy(uiAni->gameObject());
}

}  // namespace ControlInput
