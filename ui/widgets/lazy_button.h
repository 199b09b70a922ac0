#pragma once
// Guarded input controls: a button that refuses clicks that follow each other too fast and can
// report a long press, a selectable that tints itself while hovered, a square pad that turns a
// touch into a value in -0.5 to 0.5, and an invisible graphic that only catches pointer events.
#include <string>

#include "foundation/core/callbacks.h"
#include "runtime/math/vector.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/widgets.h"

class LazyButton : public rt::Button {
 public:
  // Raised for a refused click.
  rt::UIEvent<> m_onFastClick;
  // Seconds of real time: a click no more than this long after the last accepted one is refused.
  float m_FastIntervalTime = 1.1f;
  std::string m_FastTips = "操作过快，请稍后再试";
  bool _isEnableTips = true;
  // Real time of the last accepted click.
  float _lastPressTime = 0;
  float m_LongPressDuration = 0.9f;
  bool _pressed = false;
  float _pressedTime = 0;
  // A long press fired and waits for its release.
  bool _handleLongPress = false;
  VoidFuncVoid m_LongPressDelegate, m_LongPressReleaseDelegate;

  // A false answer counts as an accepted click.
  bool IsClickTooFast();
  void SetFastIntervalTime(float timeInSec) { m_FastIntervalTime = timeInSec; }
  void SetTips(const std::string& tips) { m_FastTips = tips; }
  bool IsEnableTips() const { return _isEnableTips; }
  void SetIsEnableTips(bool on) { _isEnableTips = on; }
  rt::UIEvent<>& onFastClick() { return m_onFastClick; }
  void SetLongPress(VoidFuncVoid luaFunction) { m_LongPressDelegate = std::move(luaFunction); }
  void SetLongPressRelease(VoidFuncVoid luaFunction) { m_LongPressReleaseDelegate = std::move(luaFunction); }
  void SetLongPressDuration(float duration) { m_LongPressDuration = duration; }

  void OnPointerClick(rt::PointerEventData& e) override;
  void OnPointerDown(rt::PointerEventData& e) override;
  void OnPointerUp(rt::PointerEventData& e) override;
  void OnPointerExit(rt::PointerEventData& e) override;
  void Update() override;

 private:
  void EndPress();
};

class QXButton : public rt::Selectable {
 public:
  VoidFuncVoid onEnter, onExit, onOver, onTouchLong;
  // Seconds of hovering between two calls of onTouchLong.
  float touchLong = 0.5f;
  rt::Ref<rt::Image> img;
  bool isEnter = false;
  float _current_touch = 0;

  void Start() override;
  void OnPointerEnter(rt::PointerEventData& e) override;
  void OnPointerExit(rt::PointerEventData& e) override;
  void Update() override;
};

class UICoordinateDrag : public rt::UIBehaviour, public rt::IPointerDownHandler, public rt::IDragHandler {
 public:
  rt::Ref<rt::RectTransform> rect;
  rt::Ref<rt::RectTransform> point;
  rt::Ref<rt::Slider> sliderX, sliderY;
  // Each coordinate in -0.5 to 0.5.
  rt::Vector2 position;
  VoidFunc1<rt::Vector2> onPositionChanged;

  void OnPointerDown(rt::PointerEventData& e) override { Press(e); }
  void OnDrag(rt::PointerEventData& e) override { Press(e); }
  void Press(const rt::PointerEventData& e);
  void UpdatePosition(float x, float y);
  void SetXRate(float x);
  void SetYRate(float y);
  void ResetPosition();
};

// Catches pointer events over its rectangle and draws nothing.
class EmptyForRaycast : public rt::MaskableGraphic {
 public:
  void OnPopulateMesh(rt::VertexHelper& vh) const override { vh.Clear(); }
};
