#pragma once
// Every pointer, drag and selection event of a control as script callbacks, with long-press and
// swipe detection and hand-over of drags and scrolls to an enclosing scroll view.
#include <functional>

#include "runtime/engine/fwd.h"
#include "runtime/math/vector.h"
#include "runtime/ui/event_trigger.h"

class EventTriggerListener : public rt::EventTrigger {
 public:
  using UIDelegate = std::function<void(rt::GameObject*)>;
  using UIDelegateEx = std::function<void(rt::GameObject*, const rt::PointerEventData&)>;
  using BoolDelegate = std::function<void(bool)>;

  // The listener on the object, added when there is none.
  static EventTriggerListener* GetListener(rt::GameObject* go);

  // Receives the drags and scrolls too; when not set, the first scroll view on this object or its
  // parents at start.
  rt::Ref<rt::ScrollRect> scrollRect;
  UIDelegate onPointerEnter, onPointerExit, onPointerDown, onPointerUp, onPointerClick, onInitializePotentialDrag,
      onBeginDrag, onDrag, onEndDrag, onDrop, onScroll, onUpdateSelected, onSelect, onDeselect, onMove, onSubmit,
      onCancel;
  UIDelegateEx onBeginDragEx, onDragEx, onEndDragEx;
  UIDelegate onLongPress;
  // True once a long press starts, false when its pointer goes up.
  BoolDelegate onPress;
  // At every release: whether the press moved far enough to be a swipe.
  BoolDelegate onPointerUpEx;
  // Seconds of game time a press lasts to be a long press.
  float m_durationThreshold = 0.5f;
  bool m_isPointDown = false;
  bool m_isTriggerLongPress = false;
  float m_timePressBegin = 0;
  rt::Vector2 m_downPos;
  bool m_isSwip = false;

  bool IsPointerDown() const { return m_isPointDown; }
  // Setting false after a long press of this press reports onPress(false).
  void SetIsPointerDown(bool down);
  // Drops the object callbacks; onPress and onPointerUpEx stay.
  void clear();

  void OnPointerEnter(rt::PointerEventData& e) override;
  void OnPointerExit(rt::PointerEventData& e) override;
  void OnPointerDown(rt::PointerEventData& e) override;
  void OnPointerUp(rt::PointerEventData& e) override;
  void OnPointerClick(rt::PointerEventData& e) override;
  void OnInitializePotentialDrag(rt::PointerEventData& e) override;
  void OnBeginDrag(rt::PointerEventData& e) override;
  void OnDrag(rt::PointerEventData& e) override;
  void OnEndDrag(rt::PointerEventData& e) override;
  void OnDrop(rt::PointerEventData& e) override;
  void OnScroll(rt::PointerEventData& e) override;
  void OnUpdateSelected(rt::BaseEventData& e) override;
  void OnSelect(rt::BaseEventData& e) override;
  void OnDeselect(rt::BaseEventData& e) override;
  void OnMove(rt::AxisEventData& e) override;
  void OnSubmit(rt::BaseEventData& e) override;
  void OnCancel(rt::BaseEventData& e) override;

  void Start() override;
  void Update() override;
  void OnDestroy() override { clear(); }

 private:
  void Call(const UIDelegate& cb) {
    if (cb) cb(gameObject());
  }
};
