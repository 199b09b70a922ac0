#pragma once
// The UI manager: the client's UI canvas with its layers (the children of "Root"), the panels
// placed in them, and the shared timers it ticks each frame.
#include "runtime/engine/component.h"
#include "runtime/math/vector.h"

namespace rt {
class RectTransform;
}

class UIMgr : public rt::MonoBehaviour {
 public:
  static UIMgr* ins() { return ins_.get(); }

  // The manager's own rect transform (the canvas).
  rt::Ref<rt::RectTransform> UICanvas;
  // The canvas's size, or (1136, 640) without a canvas.
  rt::Vector2 GetCanvasSize() const;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  static inline rt::Ref<UIMgr> ins_;
  friend struct UIMgrReset;
};
