/*
 * Turns pointer events and a per-frame timer into callbacks. A pointer down stamps the time and
 * arms the timer; Update compares the held time with durationTimeThreshold first and, once the
 * long press has fired, with triggerTimeThreshold for the repeats. The release leaves
 * m_isTriggerLongPress set, so a click that follows a long press is not reported; the next pointer
 * down resets it.
 */
#include "ui/widgets/long_press_event.h"

#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/type_registry.h"

LongPressEvent* LongPressEvent::GetListener(rt::GameObject* go) {
  if (!go) return nullptr;
  // An existing listener is shared, so a second caller sees and can replace the callbacks already
  // set on it.
  if (auto* l = go->GetComponent<LongPressEvent>()) return l;
  return go->AddComponent<LongPressEvent>();
}

void LongPressEvent::clear() {
  m_isPointDown = false;
  m_isTriggerLongPress = false;
  onLongPress = nullptr;
  onLongPressContinue = nullptr;
}

void LongPressEvent::OnPointerDown(rt::PointerEventData&) {
  if (onPointerDown) onPointerDown(gameObject());
  m_timePressBegin = rt::Time::time();
  m_isPointDown = true;
  m_isTriggerLongPress = false;
}

void LongPressEvent::OnPointerUp(rt::PointerEventData&) {
  if (onPointerUp) onPointerUp(gameObject());
  m_isPointDown = false;
}

void LongPressEvent::OnPointerClick(rt::PointerEventData&) {
  if (!m_isTriggerLongPress && onPointerClick) onPointerClick(gameObject());
}

void LongPressEvent::Update() {
  if (!m_isPointDown) return;
  const float held = rt::Time::time() - m_timePressBegin;
  if (!m_isTriggerLongPress) {
    // The press time is not reset here, so the first tick comes on the next frame.
    if (held < durationTimeThreshold) return;
    m_isTriggerLongPress = true;
    if (onLongPress) onLongPress(gameObject());
  } else if (held >= triggerTimeThreshold) {
    // Restarting from now drops the overshoot: with a 0.1 s threshold and 0.03 s frames, ticks
    // come every 0.12 s.
    m_timePressBegin = rt::Time::time();
    if (onLongPressContinue) onLongPressContinue(gameObject());
  }
}

RT_TYPE(LongPressEvent, rt::EventTrigger) {
  using L = LongPressEvent;
  t.Method("GetListener", &L::GetListener);
  t.Field("onPointerDown", &L::onPointerDown).Ignore();
  t.Field("onPointerUp", &L::onPointerUp).Ignore();
  t.Field("onPointerClick", &L::onPointerClick).Ignore();
  t.Field("onLongPress", &L::onLongPress).Ignore();
  t.Field("onLongPressContinue", &L::onLongPressContinue).Ignore();
  t.Field("durationTimeThreshold", &L::durationTimeThreshold);
  t.Field("triggerTimeThreshold", &L::triggerTimeThreshold);
  t.Method("clear", &L::clear);
}
