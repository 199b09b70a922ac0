#pragma once
// One handle of the selection overlay: forwards its drag start, each drag step (the pointer's
// point on the handle's own plane) and its drag end with its index.
#include "runtime/engine/component.h"
#include "runtime/engine/object.h"
#include "runtime/ui/event_system.h"

namespace rt {
class RectTransform;
}

class UIPanelOperationButton : public rt::ScriptBehaviour,
                               public rt::IBeginDragHandler,
                               public rt::IDragHandler,
                               public rt::IEndDragHandler {
 public:
  // Which handle of the overlay this is (set in the template).
  int index = 0;
  rt::Ref<rt::RectTransform> curRecTran;

  void Awake() override;
  void OnBeginDrag(rt::PointerEventData& e) override;
  void OnDrag(rt::PointerEventData& e) override;
  void OnEndDrag(rt::PointerEventData& e) override;
};
