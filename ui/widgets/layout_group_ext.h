#pragma once
// Layout groups of the panels: a stacking group that can stack its children in the negative
// direction (`VerticalUp`), its vertical form, and a grid group the panels batch.
#include "runtime/ui/layout.h"

class HorizontalOrVerticalLayoutGroupExt : public rt::HorizontalOrVerticalLayoutGroup {
 public:
  // Consecutive children at decreasing instead of increasing positions.
  bool VerticalUp = false;
  // As an editor's reset: the group controls no child size.
  void Reset();

 protected:
  // Placement along the stacking axis, with `VerticalUp`; across it as the base places.
  void SetChildrenAlongAxisExt(int axis, bool isVertical);
};

class VerticalLayoutGroupExt : public HorizontalOrVerticalLayoutGroupExt {
 public:
  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override { CalcAlongAxis(1, true); }
  void SetLayoutHorizontal() override { SetChildrenAlongAxisExt(0, true); }
  void SetLayoutVertical() override { SetChildrenAlongAxisExt(1, true); }
};

class GridLayoutGroupBatchable : public rt::GridLayoutGroup {
 public:
  void Check() {}
};
