#pragma once
// Press, release, click, long press and a repeating tick while a long press is held, as script
// callbacks. Its pointer down, up and click handlers replace the event trigger's.
#include <functional>

#include "runtime/ui/event_trigger.h"

class LongPressEvent : public rt::EventTrigger {
 public:
  using UIDelegate = std::function<void(rt::GameObject*)>;

  static LongPressEvent* GetListener(rt::GameObject* go);

  UIDelegate onPointerDown, onPointerUp, onPointerClick, onLongPress, onLongPressContinue;
  // Seconds of game time until the long press, then between two ticks.
  float durationTimeThreshold = 0.5f;
  float triggerTimeThreshold = 0.1f;
  bool m_isPointDown = false;
  bool m_isTriggerLongPress = false;
  float m_timePressBegin = 0;

  // Ends the press and drops the long-press callbacks; press, release and click stay.
  void clear();

  void OnPointerDown(rt::PointerEventData& e) override;
  void OnPointerUp(rt::PointerEventData& e) override;
  void OnPointerClick(rt::PointerEventData& e) override;
  void Update() override;
  void OnDestroy() override { clear(); }
};
