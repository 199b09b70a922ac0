#pragma once
// Base of every UI component: a script behaviour (so derived widgets can use the per-frame
// callbacks and routines) that hears about its rectangle's changes.
#include "runtime/engine/component.h"
#include "runtime/ui/rect_transform.h"

namespace rt {

class UIBehaviour : public ScriptBehaviour, public RectTransformListener {
 public:
  // The object's rectangle; null on an object without one.
  RectTransform* rectTransform() const;
  // Behaviours that lay themselves out override this; a plain one ignores size changes.
  void OnRectTransformDimensionsChange() override {}
  bool IsActive() const { return isActiveAndEnabled(); }
};

}  // namespace rt
