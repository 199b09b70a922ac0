#pragma once
// Keeps a line renderer's points on a list of transforms, in the character's colour.
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/color.h"
#include "runtime/math/vector.h"

class LineRendererPositionModifier : public rt::ScriptBehaviour {
 public:
  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  void SetColor(const rt::Color& c);

  rt::Ref<rt::LineRenderer> line;                  // the own line renderer
  std::vector<rt::Ref<rt::Transform>> transforms;  // the points, in order
  std::vector<rt::Vector3> positions;              // their world positions at the last frame
  rt::Vector3 pos = rt::Vector3::zero;             // not read

 private:
  // The own line renderer, looked up again when the one taken at creation is gone.
  rt::LineRenderer* Line();
};
