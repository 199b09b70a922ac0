#pragma once
// The layout root of the battle controls, and the invisible graphic that swallows touches.
#include "runtime/engine/component.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/event_system.h"

class UIMovementUI : public rt::ScriptBehaviour {
 public:
  static UIMovementUI* ins() { return ins_.get(); }
  void Awake() override;
  void OnDestroy() override;
  // Shows or hides the controls; hiding resets every control so none stays held.
  static void TrySetActive(bool active);

  static inline rt::Ref<UIMovementUI> ins_;
};

// Draws nothing and takes every touch on its area.
class IsTouchUI : public rt::MaskableGraphic,
                  public rt::ICancelHandler,
                  public rt::IBeginDragHandler,
                  public rt::IEndDragHandler,
                  public rt::IPointerDownHandler,
                  public rt::IPointerUpHandler,
                  public rt::IPointerExitHandler {
 public:
  void OnPopulateMesh(rt::VertexHelper& vh) const override;
  void OnCancel(rt::BaseEventData&) override {}
  void OnBeginDrag(rt::PointerEventData&) override {}
  void OnEndDrag(rt::PointerEventData&) override {}
  void OnPointerDown(rt::PointerEventData&) override {}
  void OnPointerUp(rt::PointerEventData&) override {}
  void OnPointerExit(rt::PointerEventData&) override {}
};
