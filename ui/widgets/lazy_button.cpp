/*
 * Implements three independent input controls. LazyButton gates clicks by one time stamp and runs
 * its long press from OnPointerDown through Update to EndPress, all in real time. QXButton adds up
 * frame time while hovered. UICoordinateDrag turns a touch into a stored position, then tells the
 * listener, the knob and the sliders.
 */
#include "ui/widgets/lazy_button.h"

#include <algorithm>

#include "foundation/core/events.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/type_registry.h"
#include "runtime/ui/rect_transform.h"

// ---- lazy button ----

bool LazyButton::IsClickTooFast() {
  // Shares its stamp with OnPointerClick, so either one accepting a click makes the other refuse
  // for the interval. A refusal leaves the stamp alone: with 1.1 seconds and a click accepted at
  // 10.0, one at 11.0 is refused and one at 11.5 passes.
  const float now = rt::Time::realtimeSinceStartup();
  if (now - _lastPressTime <= m_FastIntervalTime) return true;
  _lastPressTime = now;
  return false;
}

void LazyButton::OnPointerClick(rt::PointerEventData& e) {
  if (!IsInteractable()) return;
  const float now = rt::Time::realtimeSinceStartup();
  if (now - _lastPressTime > m_FastIntervalTime) {
    // Stamped before the base raises the click, so a click handler that asks IsClickTooFast is
    // told true for its own click.
    _lastPressTime = now;
    rt::Button::OnPointerClick(e);
    return;
  }
  m_onFastClick.Invoke();
  if (_isEnableTips) Base::Events::ins()->FireLua("ui", "pop_msg", {rt::Variant(m_FastTips)});
}

void LazyButton::OnPointerDown(rt::PointerEventData& e) {
  rt::Button::OnPointerDown(e);
  if (e.button != rt::PointerEventData::InputButton::Left) return;
  _pressed = true;
  _pressedTime = rt::Time::realtimeSinceStartup();
}

// Clears the flag before calling out, so a pointer up followed by an exit reports the release
// once. A press too short to fire is only disarmed.
void LazyButton::EndPress() {
  _pressed = false;
  if (!_handleLongPress) return;
  _handleLongPress = false;
  if (m_LongPressReleaseDelegate) m_LongPressReleaseDelegate();
}

void LazyButton::OnPointerUp(rt::PointerEventData& e) {
  rt::Button::OnPointerUp(e);
  EndPress();
}

// Leaving the button ends the press, and coming back with the pointer still held does not start a
// new one.
void LazyButton::OnPointerExit(rt::PointerEventData& e) {
  rt::Button::OnPointerExit(e);
  EndPress();
}

void LazyButton::Update() {
  if (!_pressed || rt::Time::realtimeSinceStartup() - _pressedTime < m_LongPressDuration) return;
  // Disarmed here so that one press fires one long press; _handleLongPress now remembers that a
  // release is owed.
  _pressed = false;
  _handleLongPress = true;
  if (m_LongPressDelegate) m_LongPressDelegate();
}

// ---- hover button ----

void QXButton::Start() { img = GetComponent<rt::Image>(); }

void QXButton::OnPointerEnter(rt::PointerEventData& e) {
  rt::Selectable::OnPointerEnter(e);
  if (onEnter) onEnter();
  if (rt::Image* i = img.get()) i->SetColor(rt::Color32{193, 193, 193, 255});
  isEnter = true;
}

void QXButton::OnPointerExit(rt::PointerEventData& e) {
  rt::Selectable::OnPointerExit(e);
  if (onExit) onExit();
  // Sets plain white, not the colour the image had before the hover.
  if (rt::Image* i = img.get()) i->SetColor(rt::Color32{255, 255, 255, 255});
  isEnter = false;
  _current_touch = 0;
}

void QXButton::Update() {
  if (!isEnter) return;
  _current_touch += rt::Time::deltaTime();
  // Restarts from zero after each call, so it repeats while the hover lasts: at 0.5 and frames of
  // 0.2 seconds it fires on every third frame.
  if (_current_touch > touchLong && onTouchLong) {
    onTouchLong();
    _current_touch = 0;
  }
  if (onOver) onOver();
}

// ---- coordinate pad ----

void UICoordinateDrag::Press(const rt::PointerEventData& e) {
  // Takes local (0, 0) as the pad's centre. On a 200 by 200 pad a touch at (50, -80) has squared
  // length 8900, within 10000, and gives (0.25, -0.4).
  rt::RectTransform* pad = rect.get();
  if (!pad) return;
  rt::Vector2 local;
  if (!rt::RectTransformUtility::ScreenPointToLocalPointInRectangle(pad, e.position, nullptr, local)) return;
  const rt::Vector2 size = pad->rect().size();
  // Only touches within the inscribed circle count.
  if (local.sqrMagnitude() > (size.x / 2) * (size.x / 2)) return;
  if (size.x == 0 || size.y == 0) return;
  position = {std::clamp(local.x / size.x, -0.5f, 0.5f), std::clamp(local.y / size.y, -0.5f, 0.5f)};
  UpdatePosition(position.x, position.y);
  // Both coordinates are stored before a slider moves, so a slider listener that calls SetXRate or
  // SetYRate works with the new pair.
  if (rt::Slider* s = sliderX.get()) s->SetValue(position.x);
  if (rt::Slider* s = sliderY.get()) s->SetValue(position.y);
}

// Does not store its arguments, so callers set `position` first. The listener is told even when
// the pad or knob is not set.
void UICoordinateDrag::UpdatePosition(float x, float y) {
  if (onPositionChanged) onPositionChanged({x, y});
  rt::RectTransform* pad = rect.get();
  rt::RectTransform* knob = point.get();
  if (pad && knob) knob->SetAnchoredPosition({x * pad->rect().width, y * pad->rect().height});
}

// Unlike Press, neither clamps the value nor moves the slider, so the caller has to keep x within
// -0.5 to 0.5.
void UICoordinateDrag::SetXRate(float x) {
  position.x = x;
  UpdatePosition(position.x, position.y);
}

void UICoordinateDrag::SetYRate(float y) {
  position.y = y;
  UpdatePosition(position.x, position.y);
}

void UICoordinateDrag::ResetPosition() {
  position = rt::Vector2::zero;
  UpdatePosition(0, 0);
  if (rt::Slider* s = sliderX.get()) s->SetValue(0);
  if (rt::Slider* s = sliderY.get()) s->SetValue(0);
}

RT_TYPE(LazyButton, rt::Button) {
  using L = LazyButton;
  t.Field("m_FastIntervalTime", &L::m_FastIntervalTime);
  t.Field("m_FastTips", &L::m_FastTips);
  t.Field("m_LongPressDuration", &L::m_LongPressDuration);
  t.Property("IsEnableTips", &L::IsEnableTips, &L::SetIsEnableTips);
  t.Method("IsClickTooFast", &L::IsClickTooFast);
  t.Method("SetFastIntervalTime", &L::SetFastIntervalTime);
  t.Method("SetTips", &L::SetTips);
  t.Method("SetLongPress", &L::SetLongPress);
  t.Method("SetLongPressRelease", &L::SetLongPressRelease);
  t.Method("SetLongPressDuration", &L::SetLongPressDuration);
}
RT_TYPE(QXButton, rt::Selectable) { t.Field("touchLong", &QXButton::touchLong); }
RT_TYPE(UICoordinateDrag, rt::UIBehaviour) {
  using D = UICoordinateDrag;
  t.Field("rect", &D::rect);
  t.Field("point", &D::point);
  t.Field("sliderX", &D::sliderX);
  t.Field("sliderY", &D::sliderY);
  t.Method("ResetPosition", &D::ResetPosition);
  t.Method("SetXRate", &D::SetXRate);
  t.Method("SetYRate", &D::SetYRate);
}
RT_TYPE(EmptyForRaycast, rt::MaskableGraphic) {}
