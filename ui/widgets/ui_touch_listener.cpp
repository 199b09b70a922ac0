/*
 * Forwards pointer events to functions registered by scripts. Each handler picks the slot for its
 * event and goes through one shared helper, which passes on just the pointer position. Neither
 * listener remembers whether a press or drag is under way, so the order of calls is the order in
 * which the events arrive.
 */
#include "ui/widgets/ui_touch_listener.h"

#include "runtime/engine/type_registry.h"

namespace {
// An empty slot is skipped, since calling an empty std::function throws.
void Call(const UITouchListener::Func& f, const rt::PointerEventData& e) {
  if (f) f(e.position);
}
}  // namespace

void UITouchListener::OnPointerDown(rt::PointerEventData& e) { Call(touchBeginFunc, e); }
void UITouchListener::OnDrag(rt::PointerEventData& e) { Call(touchMoveFunc, e); }
void UITouchListener::OnPointerUp(rt::PointerEventData& e) { Call(touchEndFunc, e); }
void UITouchListener::OnPointerExit(rt::PointerEventData& e) { Call(touchCancelFunc, e); }
// Releases the script functions, so whatever they captured isn't held on by this component.
void UITouchListener::OnDestroy() { touchBeginFunc = touchMoveFunc = touchEndFunc = touchCancelFunc = nullptr; }

void UIDragListener::OnBeginDrag(rt::PointerEventData& e) { Call(dragBeginFunc, e); }
void UIDragListener::OnDrag(rt::PointerEventData& e) { Call(dragMoveFunc, e); }
void UIDragListener::OnEndDrag(rt::PointerEventData& e) { Call(dragEndFunc, e); }
void UIDragListener::OnDestroy() { dragBeginFunc = dragMoveFunc = dragEndFunc = nullptr; }

RT_TYPE(UITouchListener, rt::UIBehaviour) {
  t.Method("RegisterTouchBeginFunc", &UITouchListener::RegisterTouchBeginFunc);
  t.Method("RegisterTouchMoveFunc", &UITouchListener::RegisterTouchMoveFunc);
  t.Method("RegisterTouchEndFunc", &UITouchListener::RegisterTouchEndFunc);
  t.Method("RegisterTouchCancelFunc", &UITouchListener::RegisterTouchCancelFunc);
}
// The slots themselves aren't registered here, just the methods that fill them.
RT_TYPE(UIDragListener, rt::UIBehaviour) {
  t.Method("RegisterDragBeginFunc", &UIDragListener::RegisterDragBeginFunc);
  t.Method("RegisterDragMoveFunc", &UIDragListener::RegisterDragMoveFunc);
  t.Method("RegisterDragEndFunc", &UIDragListener::RegisterDragEndFunc);
}
