#pragma once
// Turning a showcase object about the vertical axis by dragging a touch pad.
#include "runtime/engine/component.h"
#include "runtime/math/quaternion.h"
#include "runtime/ui/event_system.h"

// A touch-drag area: while a finger that went down on it is held, XValue and YValue are that
// finger's movement of this frame in screen heights (a drag across the whole screen height is 1);
// 0 otherwise. It reads the finger before the turners that use it.
class TouchPad : public rt::ScriptBehaviour, public rt::IPointerDownHandler, public rt::IPointerUpHandler {
 public:
  void OnPointerDown(rt::PointerEventData& e) override;
  void OnPointerUp(rt::PointerEventData& e) override;
  void Update() override;

  float XValue = 0;
  float YValue = 0;
  bool dragging = false;
  // The finger that went down on the pad.
  int pointerId = 0;
};

class TargetTurn : public rt::ScriptBehaviour {
 public:
  void Update() override;

  // Not used.
  float m_MoveSpeed = 1;
  // Degrees per unit of horizontal drag.
  float m_TurnSpeed = 10;
  // Factor of the smoothing per second; 0 or less turns at once.
  float m_TurnSmoothing = 0;
  rt::Ref<TouchPad> m_TouchPad;
  // Degrees about the vertical axis.
  float m_LookAngle = 0;
  rt::Quaternion m_TransformTargetRot;
  // The negated drag of the last frame.
  float m_XDelta = 0;
  float m_YDelta = 0;
};
