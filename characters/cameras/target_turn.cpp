/*
 * Turns a finger drag into rotation about the vertical axis. A press on TouchPad selects the
 * finger, the pad's Update scales that finger's pixel movement by the screen height, and
 * TargetTurn adds it to m_LookAngle in the same frame. Since the angle is accumulated apart from
 * the transform, smoothing delays a turn without losing part of it.
 */
#include "characters/cameras/target_turn.h"

#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/input/input.h"
#include "runtime/render/screen.h"

namespace {
float ScreenHeight() { return rt::Screen::height() > 0 ? float(rt::Screen::height()) : 1.0f; }
// The pad reads its finger before the turners read the pad.
const bool kOrdered = [] {
  rt::ExecutionOrder::Set<TouchPad>(-50);
  return true;
}();
}  // namespace

void TouchPad::OnPointerDown(rt::PointerEventData& e) {
  dragging = true;
  pointerId = e.pointerId;
}

void TouchPad::OnPointerUp(rt::PointerEventData& e) {
  // Lifting a second finger doesn't end the drag of the tracked one.
  if (e.pointerId == pointerId) dragging = false;
}

void TouchPad::Update() {
  XValue = YValue = 0;
  if (!dragging) return;
  for (int i = 0; i < rt::Input::touchCount(); ++i) {
    const rt::Touch t = rt::Input::GetTouch(i);
    if (t.fingerId != pointerId) continue;
    XValue = t.deltaPosition.x / ScreenHeight();
    YValue = t.deltaPosition.y / ScreenHeight();
    return;
  }
}

void TargetTurn::Update() {
  TouchPad* pad = m_TouchPad.get();
  if (!pad || rt::Time::timeScale() == 0) return;
  m_XDelta = -pad->XValue;
  m_YDelta = -pad->YValue;
  // With m_TurnSpeed 10, dragging right by half the screen height (XValue 0.5) lowers the angle by
  // 5 degrees.
  m_LookAngle -= m_TurnSpeed * pad->XValue;
  m_TransformTargetRot = rt::Quaternion::Euler(0, m_LookAngle, 0);
  rt::Transform* t = transform();
  if (m_TurnSmoothing > 0) {
    t->SetLocalRotation(
        rt::Quaternion::Slerp(t->localRotation(), m_TransformTargetRot, m_TurnSmoothing * rt::Time::deltaTime()));
  } else {
    t->SetLocalRotation(m_TransformTargetRot);
  }
}
