/*
 * Two components that turn engine pointer callbacks into plain function calls, one for press,
 * move, release and exit, the other for the begin, move and end of a drag. Scripts fill the slots
 * through the Register methods, and the overridden handlers read them when an event comes in.
 * Slots can be filled in any order and at any time before destruction, and an unfilled one makes
 * its event do nothing.
 */
#pragma once
// Touches and drags of a control handed to script functions with the pointer's screen position.
// Each slot holds one function; registering another (or none) lets the old one go.
#include <functional>

#include "runtime/math/vector.h"
#include "runtime/ui/event_system.h"

class UITouchListener : public rt::UIBehaviour,
                        public rt::IPointerDownHandler,
                        public rt::IPointerUpHandler,
                        public rt::IPointerExitHandler,
                        public rt::IDragHandler {
 public:
  using Func = std::function<void(rt::Vector2)>;
  // Cancel is driven by pointer exit, which doesn't depend on a press having begun.
  Func touchBeginFunc, touchMoveFunc, touchEndFunc, touchCancelFunc;

  // Taken by value and moved, so a temporary function is stored without a copy.
  void RegisterTouchBeginFunc(Func f) { touchBeginFunc = std::move(f); }
  void RegisterTouchMoveFunc(Func f) { touchMoveFunc = std::move(f); }
  void RegisterTouchEndFunc(Func f) { touchEndFunc = std::move(f); }
  void RegisterTouchCancelFunc(Func f) { touchCancelFunc = std::move(f); }

  void OnPointerDown(rt::PointerEventData& e) override;
  void OnDrag(rt::PointerEventData& e) override;
  void OnPointerUp(rt::PointerEventData& e) override;
  void OnPointerExit(rt::PointerEventData& e) override;
  void OnDestroy() override;
};

class UIDragListener : public rt::UIBehaviour,
                       public rt::IBeginDragHandler,
                       public rt::IDragHandler,
                       public rt::IEndDragHandler {
 public:
  using Func = std::function<void(rt::Vector2)>;
  // Separate from the touch slots: a drag here reports its start from OnBeginDrag, not from the
  // press.
  Func dragBeginFunc, dragMoveFunc, dragEndFunc;

  void RegisterDragBeginFunc(Func f) { dragBeginFunc = std::move(f); }
  void RegisterDragMoveFunc(Func f) { dragMoveFunc = std::move(f); }
  void RegisterDragEndFunc(Func f) { dragEndFunc = std::move(f); }

  void OnBeginDrag(rt::PointerEventData& e) override;
  void OnDrag(rt::PointerEventData& e) override;
  void OnEndDrag(rt::PointerEventData& e) override;
  void OnDestroy() override;
};
