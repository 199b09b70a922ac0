/*
 * Lays out stacked children by walking a running position along the stacking axis, upwards or
 * downwards in value. Placement reads the total sizes of the axis, so the calculation for an axis
 * has to run before its SetLayout call.
 */
#include "ui/widgets/layout_group_ext.h"

#include <algorithm>

#include "runtime/engine/type_registry.h"
#include "runtime/math/math.h"
#include "runtime/ui/rect_transform.h"

void HorizontalOrVerticalLayoutGroupExt::Reset() {
  SetChildControlWidth(false);
  SetChildControlHeight(false);
}

void HorizontalOrVerticalLayoutGroupExt::SetChildrenAlongAxisExt(int axis, bool isVertical) {
  rt::RectTransform* self = rectTransform();
  if (!self) return;
  // True for the axis across the stack: a vertical group has it on axis 0, a horizontal one on
  // axis 1.
  const bool alongOther = isVertical ^ (axis == 1);
  if (alongOther) {
    SetChildrenAlongAxis(axis, isVertical);
    return;
  }
  const float size = axis == 0 ? self->rect().width : self->rect().height;
  const bool control = axis == 0 ? childControlWidth() : childControlHeight();
  const bool expand = axis == 0 ? childForceExpandWidth() : childForceExpandHeight();
  const float alignment = GetAlignmentOnAxis(axis);
  const float pad = float(axis == 0 ? padding().horizontal() : padding().vertical());
  const float totalMin = GetTotalMinSize(axis), totalPreferred = GetTotalPreferredSize(axis);
  const float totalFlexible = GetTotalFlexibleSize(axis);
  float pos = float(axis == 0 ? padding().left : padding().top);
  if (totalFlexible == 0 && totalPreferred < size) pos = GetStartOffset(axis, totalPreferred - pad);
  // Share of the way from minimum to preferred size: totals of 100 and 200 in a size of 150 give
  // 0.5 for every child. Equal totals would divide by zero, hence the 0.
  const float t = totalMin == totalPreferred ? 0 : rt::Math::Clamp01((size - totalMin) / (totalPreferred - totalMin));
  const float perFlexible = size > totalPreferred && totalFlexible > 0 ? (size - totalPreferred) / totalFlexible : 0;
  for (rt::RectTransform* child : rectChildren()) {
    float min, preferred, flexible;
    GetChildSizes(child, axis, control, expand, min, preferred, flexible);
    const float childSize = min + (preferred - min) * t + flexible * perFlexible;
    if (control) {
      SetChildAlongAxis(child, axis, pos, childSize);
    } else {
      // An uncontrolled child keeps its size and is aligned in its slot: 60 wide in a slot of 100
      // at alignment 0.5 moves by 20.
      SetChildAlongAxis(child, axis, pos + (childSize - child->sizeDelta()[axis]) * alignment);
    }
    // With VerticalUp, a start of 10, sizes of 50 and spacing 5 give 10, -45, -100. The first
    // child's position is the same either way.
    pos += VerticalUp ? -(childSize + spacing()) : childSize + spacing();
  }
}

void VerticalLayoutGroupExt::CalculateLayoutInputHorizontal() {
  LayoutGroup::CalculateLayoutInputHorizontal();
  CalcAlongAxis(0, true);
}

RT_TYPE(HorizontalOrVerticalLayoutGroupExt, rt::HorizontalOrVerticalLayoutGroup) {
  t.NoFactory();
  t.Field("VerticalUp", &HorizontalOrVerticalLayoutGroupExt::VerticalUp);
  t.Method("Reset", &HorizontalOrVerticalLayoutGroupExt::Reset);
}
RT_TYPE(VerticalLayoutGroupExt, HorizontalOrVerticalLayoutGroupExt) {}
RT_TYPE(GridLayoutGroupBatchable, rt::GridLayoutGroup) { t.Method("Check", &GridLayoutGroupBatchable::Check); }
