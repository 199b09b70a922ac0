#pragma once
// Snaps a horizontal scroll view whose content is laid out by a grid to the child nearest the
// centre when a drag ends, and reports the centred child's index.
#include <vector>

#include "foundation/core/callbacks.h"
#include "runtime/math/vector.h"
#include "runtime/ui/event_system.h"
#include "runtime/ui/ui_behaviour.h"

namespace rt {
class GridLayoutGroup;
class ScrollRect;
}  // namespace rt

class UICenterOnChild : public rt::UIBehaviour, public rt::IBeginDragHandler, public rt::IEndDragHandler {
 public:
  VoidFunc1<int> onCenter;
  rt::Ref<rt::ScrollRect> m_ScrollView;
  rt::Ref<rt::RectTransform> m_Content;
  rt::Ref<rt::GridLayoutGroup> m_Grid;
  // Content x that centres child 0, 1, 2, ...
  std::vector<float> _childrenPos;
  float m_TargetPos = 0;
  rt::Vector2 m_Velocity;
  bool m_Dragging = false;
  rt::Vector2 m_PrevPosition;
  bool m_HasInit = false;

  void JumpTo(int index);
  void OnBeginDrag(rt::PointerEventData& e) override;
  void OnEndDrag(rt::PointerEventData& e) override;
  void Awake() override;
  void Update() override;

 private:
  void BuildPositions();
  void BlendVelocity();
};
