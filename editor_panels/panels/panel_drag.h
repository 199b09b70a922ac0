#pragma once
// The editor panels' drag rule: at drag start, when the pointer meets the panel's plane (through
// the pressing camera), the panel keeps its position minus that point; each drag step that meets
// the plane puts the panel at the point plus that offset. Nothing happens at drag end.
#include "runtime/math/vector.h"

namespace rt {
class PointerEventData;
class RectTransform;
}  // namespace rt

struct PanelDrag {
  // Panel position minus the pointer's point at drag start.
  rt::Vector3 offsetPos{0, 0, 0};

  void Begin(rt::RectTransform* panel, const rt::PointerEventData& e);
  void Drag(rt::RectTransform* panel, const rt::PointerEventData& e);
};
