/*
 * Passes each engine event on one object to an optional callback and watches the press behind it.
 * OnPointerDown stamps position and time; Update measures the time for a long press, OnDrag
 * measures the distance for a swipe, and OnPointerUp closes the press and reports the swipe
 * result. The long-press and swipe flags are cleared only by the next OnPointerDown, so events
 * that arrive after the release can still read how the press ended.
 */
#include "ui/widgets/event_trigger_listener.h"

#include <cmath>

#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/type_registry.h"
#include "runtime/ui/widgets.h"

namespace {
// Movement beyond this many units on either axis makes a press a swipe.
constexpr float kSwipeUnits = 8;
}  // namespace

// A null object gives null. Repeated calls for one object return the same listener, so setting a
// callback replaces the one an earlier caller set.
EventTriggerListener* EventTriggerListener::GetListener(rt::GameObject* go) {
  if (!go) return nullptr;
  if (auto* l = go->GetComponent<EventTriggerListener>()) return l;
  return go->AddComponent<EventTriggerListener>();
}

void EventTriggerListener::Start() {
  if (!scrollRect) scrollRect = gameObject()->GetComponentInParent<rt::ScrollRect>();
}

// Fires once per press, because m_isTriggerLongPress blocks further runs until the next
// OnPointerDown. With the default 0.5, a press at 10.0 fires in the first Update at 10.5 or later.
// Movement does not cancel it.
void EventTriggerListener::Update() {
  if (!m_isPointDown || m_isTriggerLongPress) return;
  if (rt::Time::time() - m_timePressBegin < m_durationThreshold) return;
  m_isTriggerLongPress = true;
  Call(onLongPress);
  if (onPress) onPress(true);
}

// Leaves m_isTriggerLongPress set on release, because OnPointerClick still reads it to drop the
// click that ends a long press.
void EventTriggerListener::SetIsPointerDown(bool down) {
  m_isPointDown = down;
  if (!down && m_isTriggerLongPress && onPress) onPress(false);
}

// The list holds addresses so that the loop empties the members themselves. A new UIDelegate
// member has to be added here, or OnDestroy leaves it set.
void EventTriggerListener::clear() {
  for (UIDelegate* cb : {&onPointerEnter, &onPointerExit, &onPointerDown, &onPointerUp, &onPointerClick,
                         &onInitializePotentialDrag, &onBeginDrag, &onDrag, &onEndDrag, &onDrop, &onScroll,
                         &onUpdateSelected, &onSelect, &onDeselect, &onMove, &onSubmit, &onCancel, &onLongPress})
    *cb = nullptr;
  onBeginDragEx = onDragEx = onEndDragEx = nullptr;
}

void EventTriggerListener::OnPointerEnter(rt::PointerEventData&) { Call(onPointerEnter); }
void EventTriggerListener::OnPointerExit(rt::PointerEventData&) { Call(onPointerExit); }
void EventTriggerListener::OnInitializePotentialDrag(rt::PointerEventData&) { Call(onInitializePotentialDrag); }
void EventTriggerListener::OnDrop(rt::PointerEventData&) { Call(onDrop); }
void EventTriggerListener::OnUpdateSelected(rt::BaseEventData&) { Call(onUpdateSelected); }
void EventTriggerListener::OnSelect(rt::BaseEventData&) { Call(onSelect); }
void EventTriggerListener::OnDeselect(rt::BaseEventData&) { Call(onDeselect); }
void EventTriggerListener::OnMove(rt::AxisEventData&) { Call(onMove); }
void EventTriggerListener::OnSubmit(rt::BaseEventData&) { Call(onSubmit); }
void EventTriggerListener::OnCancel(rt::BaseEventData&) { Call(onCancel); }

void EventTriggerListener::OnPointerClick(rt::PointerEventData&) {
  if (!m_isTriggerLongPress) Call(onPointerClick);
}

// The callback runs before the state is renewed, so during onPointerDown the flags, time and
// position still describe the previous press.
void EventTriggerListener::OnPointerDown(rt::PointerEventData& e) {
  Call(onPointerDown);
  m_downPos = e.position;
  m_isSwip = false;
  m_timePressBegin = rt::Time::time();
  m_isPointDown = true;
  m_isTriggerLongPress = false;
}

// The order is onPointerUp, then onPress(false) if the press was long, then onPointerUpEx.
void EventTriggerListener::OnPointerUp(rt::PointerEventData&) {
  Call(onPointerUp);
  SetIsPointerDown(false);
  if (onPointerUpEx) onPointerUpEx(m_isSwip);
}

void EventTriggerListener::OnBeginDrag(rt::PointerEventData& e) {
  Call(onBeginDrag);
  if (onBeginDragEx) onBeginDragEx(gameObject(), e);
  if (rt::ScrollRect* s = scrollRect.get()) s->OnBeginDrag(e);
}

void EventTriggerListener::OnDrag(rt::PointerEventData& e) {
  Call(onDrag);
  if (onDragEx) onDragEx(gameObject(), e);
  if (rt::ScrollRect* s = scrollRect.get()) s->OnDrag(e);
  // Each axis is tested alone and exactly 8 is not enough: from (100, 100), a drag to (107, 107)
  // is no swipe, one to (109, 100) is. Once set, the flag stays even if the pointer comes back. It
  // is set after the callbacks, so the onDrag that crosses the limit still sees false.
  if (!m_isSwip &&
      (std::fabs(e.position.x - m_downPos.x) > kSwipeUnits || std::fabs(e.position.y - m_downPos.y) > kSwipeUnits))
    m_isSwip = true;
}

void EventTriggerListener::OnEndDrag(rt::PointerEventData& e) {
  Call(onEndDrag);
  if (onEndDragEx) onEndDragEx(gameObject(), e);
  if (rt::ScrollRect* s = scrollRect.get()) s->OnEndDrag(e);
}

void EventTriggerListener::OnScroll(rt::PointerEventData& e) {
  Call(onScroll);
  if (rt::ScrollRect* s = scrollRect.get()) s->OnScroll(e);
}

RT_TYPE(EventTriggerListener, rt::EventTrigger) {
  using L = EventTriggerListener;
  t.Method("GetListener", &L::GetListener);
  t.Field("scrollRect", &L::scrollRect);
  t.Field("onPointerEnter", &L::onPointerEnter).Ignore();
  t.Field("onPointerExit", &L::onPointerExit).Ignore();
  t.Field("onPointerDown", &L::onPointerDown).Ignore();
  t.Field("onPointerUp", &L::onPointerUp).Ignore();
  t.Field("onPointerClick", &L::onPointerClick).Ignore();
  t.Field("onInitializePotentialDrag", &L::onInitializePotentialDrag).Ignore();
  t.Field("onBeginDrag", &L::onBeginDrag).Ignore();
  t.Field("onDrag", &L::onDrag).Ignore();
  t.Field("onEndDrag", &L::onEndDrag).Ignore();
  t.Field("onDrop", &L::onDrop).Ignore();
  t.Field("onScroll", &L::onScroll).Ignore();
  t.Field("onUpdateSelected", &L::onUpdateSelected).Ignore();
  t.Field("onSelect", &L::onSelect).Ignore();
  t.Field("onDeselect", &L::onDeselect).Ignore();
  t.Field("onMove", &L::onMove).Ignore();
  t.Field("onSubmit", &L::onSubmit).Ignore();
  t.Field("onCancel", &L::onCancel).Ignore();
  t.Field("onBeginDragEx", &L::onBeginDragEx).Ignore();
  t.Field("onDragEx", &L::onDragEx).Ignore();
  t.Field("onEndDragEx", &L::onEndDragEx).Ignore();
  t.Field("onLongPress", &L::onLongPress).Ignore();
  t.Field("onPress", &L::onPress).Ignore();
  t.Field("onPointerUpEx", &L::onPointerUpEx).Ignore();
  t.Field("m_durationThreshold", &L::m_durationThreshold);
  // Writing the property goes through the setter, so a false written by name can also raise
  // onPress(false).
  t.Property("IsPointerDown", &L::IsPointerDown, &L::SetIsPointerDown);
  t.Method("clear", &L::clear);
}
