#pragma once
// Keeps a two-point line renderer between two transforms, in the character's colour.
#include "runtime/engine/component.h"
#include "runtime/math/color.h"

namespace rt {
class LineRenderer;
class Transform;
}

class LineRendererPositionModifier : public rt::MonoBehaviour {
 public:
  void LateUpdate() override;
  void SetColor(const rt::Color& c);
  rt::Ref<rt::Transform> from;
  rt::Ref<rt::Transform> to;

 private:
  // The object's line renderer, looked up once (again after it is gone).
  rt::LineRenderer* Line();
  rt::Ref<rt::LineRenderer> line_;
};
