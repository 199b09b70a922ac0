#pragma once
// What the on-screen controls share: pointer positions in a control's own space through the
// camera of its canvas, the drag measure, the held weapon's kind, and the cancel widgets.
#include <functional>

#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/vector.h"

class BtnCancelFire;
class PlayerRootScript;

namespace ControlInput {

// The pointer's world point through `cam`, on the plane of `control`.
rt::Vector3 WorldPoint(rt::Camera* cam, rt::Transform* control, rt::Vector2 screen);
// A world point in `space`'s local coordinates with its depth set to 0.
rt::Vector3 LocalPoint(rt::Transform* space, const rt::Vector3& world);

// A press or drag measured in the control's space: p, its angle A in degrees (0-360, 0 right,
// 90 up) and its length d clamped to the radius.
struct Drag {
  rt::Vector3 p;
  float A = 0;
  float d = 0;
};
Drag Measure(rt::Camera* cam, rt::Transform* control, rt::Vector2 screen, float radius);

// What the own character holds.
enum class Held { Nothing, Melee, SingleShot, Automatic };
Held HeldBy(PlayerRootScript* p);

// The cancel button hidden, the cancel animation and the cancel image hidden.
void ResetCancelWidgets(BtnCancelFire* btn, rt::GameObject* cancelFireAni, rt::Image* cancelImage);

// The forward-area return check of one drag: a finger that left the area and came back in
// "returned"; coming back in vibrates. `cancelImage` shows while outside.
bool ReturnCheck(bool inside, bool& hasMovedOut, bool& lastInside, rt::Image* cancelImage);

// Far out at the pointer: mode 2 by distance from the control, mode 1 over the cancel button.
bool FarOut(int mode, rt::Camera* cam, rt::Transform* control, rt::Vector2 screen, float cancelFireArea,
            BtnCancelFire* btn);

// Shows the cancel button after 0.3 s of unscaled time if `stillWanted` says so then.
rt::Routine DelayedCancelButton(rt::Ref<BtnCancelFire> btn, std::function<bool()> stillWanted);

// The press animation "UIMovement", unless the device tier is the lowest.
void PlayPress(rt::Animator* uiAni);
// On the lowest tier the press animation's object goes.
void DropPressAnimationOnLowTier(rt::Animator* uiAni);

}  // namespace ControlInput
