#pragma once
// Automatic layout: layout elements report min/preferred/flexible sizes, controllers (groups,
// fitters) set the rectangles of their children or of themselves. A rebuild calculates the inputs
// children first, then sets the rectangles parents first, horizontally and then vertically, as the
// engine does. Changes mark the layout root dirty; dirty roots are rebuilt once per frame before
// rendering, or at once through LayoutRebuilder::ForceRebuildLayoutImmediate.
#include <vector>

#include "runtime/math/geometry.h"
#include "runtime/render/text_mesh.h"  // TextAnchor
#include "runtime/ui/ui_behaviour.h"

namespace rt {

class ILayoutElement {
 public:
  virtual ~ILayoutElement() = default;
  virtual void CalculateLayoutInputHorizontal() {}
  virtual void CalculateLayoutInputVertical() {}
  // A negative value means "not set by this element".
  virtual float minWidth() const { return -1; }
  virtual float preferredWidth() const { return -1; }
  virtual float flexibleWidth() const { return -1; }
  virtual float minHeight() const { return -1; }
  virtual float preferredHeight() const { return -1; }
  virtual float flexibleHeight() const { return -1; }
  // Of several elements on one object, the highest priority that sets a value wins.
  virtual int layoutPriority() const { return 0; }
};

class ILayoutController {
 public:
  virtual ~ILayoutController() = default;
  virtual void SetLayoutHorizontal() = 0;
  virtual void SetLayoutVertical() = 0;
};
// Controllers of their own rectangle run before those of their children's.
class ILayoutSelfController : public ILayoutController {};
class ILayoutGroup : public ILayoutController {};
class ILayoutIgnorer {
 public:
  virtual ~ILayoutIgnorer() = default;
  virtual bool ignoreLayout() const = 0;
};

class LayoutUtility {
 public:
  static float GetMinSize(const RectTransform* rect, int axis);
  static float GetPreferredSize(const RectTransform* rect, int axis);
  static float GetFlexibleSize(const RectTransform* rect, int axis);
  static float GetMinWidth(const RectTransform* r) { return GetMinSize(r, 0); }
  static float GetPreferredWidth(const RectTransform* r) { return GetPreferredSize(r, 0); }
  static float GetFlexibleWidth(const RectTransform* r) { return GetFlexibleSize(r, 0); }
  static float GetMinHeight(const RectTransform* r) { return GetMinSize(r, 1); }
  static float GetPreferredHeight(const RectTransform* r) { return GetPreferredSize(r, 1); }
  static float GetFlexibleHeight(const RectTransform* r) { return GetFlexibleSize(r, 1); }
};

class LayoutRebuilder {
 public:
  static void ForceRebuildLayoutImmediate(RectTransform* layoutRoot);
  // Queues the outermost layout group above (or at) `rect` for the next rebuild pass.
  static void MarkLayoutForRebuild(RectTransform* rect);
  // Rebuilds every queued root (the engine runs it once per frame before rendering).
  static void RebuildPending();
  static void Reset();
};

class LayoutElement : public UIBehaviour, public ILayoutElement, public ILayoutIgnorer {
 public:
  bool ignoreLayout() const override { return ignoreLayout_; }
  void SetIgnoreLayout(bool v) {
    ignoreLayout_ = v;
    Dirty();
  }
  float minWidth() const override { return minWidth_; }
  void SetMinWidth(float v) {
    minWidth_ = v;
    Dirty();
  }
  float minHeight() const override { return minHeight_; }
  void SetMinHeight(float v) {
    minHeight_ = v;
    Dirty();
  }
  float preferredWidth() const override { return preferredWidth_; }
  void SetPreferredWidth(float v) {
    preferredWidth_ = v;
    Dirty();
  }
  float preferredHeight() const override { return preferredHeight_; }
  void SetPreferredHeight(float v) {
    preferredHeight_ = v;
    Dirty();
  }
  float flexibleWidth() const override { return flexibleWidth_; }
  void SetFlexibleWidth(float v) {
    flexibleWidth_ = v;
    Dirty();
  }
  float flexibleHeight() const override { return flexibleHeight_; }
  void SetFlexibleHeight(float v) {
    flexibleHeight_ = v;
    Dirty();
  }
  int layoutPriority() const override { return layoutPriority_; }
  void SetLayoutPriority(int v) {
    layoutPriority_ = v;
    Dirty();
  }

 private:
  void Dirty();
  bool ignoreLayout_ = false;
  float minWidth_ = -1, minHeight_ = -1, preferredWidth_ = -1, preferredHeight_ = -1;
  float flexibleWidth_ = -1, flexibleHeight_ = -1;
  int layoutPriority_ = 1;
};

// Base of the layout groups: the child list, padding, alignment and the placement helpers that
// derived groups build on.
class LayoutGroup : public UIBehaviour, public ILayoutElement, public ILayoutGroup {
 public:
  const RectOffset& padding() const { return padding_; }
  void SetPadding(const RectOffset& p) { SetProperty(padding_, p); }
  TextAnchor childAlignment() const { return childAlignment_; }
  void SetChildAlignment(TextAnchor a) { SetProperty(childAlignment_, a); }

  void CalculateLayoutInputHorizontal() override;  // collects the children
  float minWidth() const override { return GetTotalMinSize(0); }
  float preferredWidth() const override { return GetTotalPreferredSize(0); }
  float flexibleWidth() const override { return GetTotalFlexibleSize(0); }
  float minHeight() const override { return GetTotalMinSize(1); }
  float preferredHeight() const override { return GetTotalPreferredSize(1); }
  float flexibleHeight() const override { return GetTotalFlexibleSize(1); }

  void OnEnable() override { SetDirty(); }
  void OnDisable() override { SetDirty(); }
  void OnRectTransformDimensionsChange() override { SetDirty(); }

 protected:
  // Active child rectangles that do not ignore layout, in sibling order.
  const std::vector<RectTransform*>& rectChildren() const { return rectChildren_; }
  float GetTotalMinSize(int axis) const { return totalMin_[axis]; }
  float GetTotalPreferredSize(int axis) const { return totalPreferred_[axis]; }
  float GetTotalFlexibleSize(int axis) const { return totalFlexible_[axis]; }
  void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis);
  // Offset from the start edge (left or top) that aligns content of that size inside the padding.
  float GetStartOffset(int axis, float requiredSpaceWithoutPadding) const;
  float GetAlignmentOnAxis(int axis) const;
  // Places a child at `pos` from the start edge (left, or top for axis 1), anchored top-left.
  void SetChildAlongAxis(RectTransform* child, int axis, float pos) const;
  void SetChildAlongAxis(RectTransform* child, int axis, float pos, float size) const;
  void SetDirty();
  template <class T>
  void SetProperty(T& field, const T& value) {
    if (field == value) return;
    field = value;
    SetDirty();
  }

  RectOffset padding_;
  TextAnchor childAlignment_ = TextAnchor::UpperLeft;

 private:
  std::vector<RectTransform*> rectChildren_;
  Vector2 totalMin_, totalPreferred_, totalFlexible_;
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
 public:
  float spacing() const { return spacing_; }
  void SetSpacing(float v) { SetProperty(spacing_, v); }
  bool childForceExpandWidth() const { return forceExpandWidth_; }
  void SetChildForceExpandWidth(bool v) { SetProperty(forceExpandWidth_, v); }
  bool childForceExpandHeight() const { return forceExpandHeight_; }
  void SetChildForceExpandHeight(bool v) { SetProperty(forceExpandHeight_, v); }
  bool childControlWidth() const { return controlWidth_; }
  void SetChildControlWidth(bool v) { SetProperty(controlWidth_, v); }
  bool childControlHeight() const { return controlHeight_; }
  void SetChildControlHeight(bool v) { SetProperty(controlHeight_, v); }

 protected:
  // Sizes of one child on one axis, under the group's control and force-expand flags.
  void GetChildSizes(RectTransform* child, int axis, bool controlSize, bool forceExpand, float& min, float& preferred,
                     float& flexible) const;
  void CalcAlongAxis(int axis, bool isVertical);
  void SetChildrenAlongAxis(int axis, bool isVertical);

  float spacing_ = 0;
  bool forceExpandWidth_ = true, forceExpandHeight_ = true;
  bool controlWidth_ = true, controlHeight_ = true;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override { CalcAlongAxis(1, false); }
  void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, false); }
  void SetLayoutVertical() override { SetChildrenAlongAxis(1, false); }
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override { CalcAlongAxis(1, true); }
  void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, true); }
  void SetLayoutVertical() override { SetChildrenAlongAxis(1, true); }
};

class GridLayoutGroup : public LayoutGroup {
 public:
  enum class Corner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
  enum class Axis { Horizontal = 0, Vertical = 1 };
  enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

  Corner startCorner() const { return startCorner_; }
  void SetStartCorner(Corner c) { SetProperty(startCorner_, c); }
  Axis startAxis() const { return startAxis_; }
  void SetStartAxis(Axis a) { SetProperty(startAxis_, a); }
  Vector2 cellSize() const { return cellSize_; }
  void SetCellSize(Vector2 v) { SetProperty(cellSize_, v); }
  Vector2 spacing() const { return spacing_; }
  void SetSpacing(Vector2 v) { SetProperty(spacing_, v); }
  Constraint constraint() const { return constraint_; }
  void SetConstraint(Constraint c) { SetProperty(constraint_, c); }
  // At least 1.
  int constraintCount() const { return constraintCount_; }
  void SetConstraintCount(int n) { SetProperty(constraintCount_, n < 1 ? 1 : n); }

  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override;
  void SetLayoutHorizontal() override { SetCellsAlongAxis(0); }
  void SetLayoutVertical() override { SetCellsAlongAxis(1); }

 protected:
  void SetCellsAlongAxis(int axis);
  Corner startCorner_ = Corner::UpperLeft;
  Axis startAxis_ = Axis::Horizontal;
  Vector2 cellSize_{100, 100};
  Vector2 spacing_;
  Constraint constraint_ = Constraint::Flexible;
  int constraintCount_ = 2;
};

class ContentSizeFitter : public UIBehaviour, public ILayoutSelfController {
 public:
  enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };
  FitMode horizontalFit() const { return horizontalFit_; }
  void SetHorizontalFit(FitMode m);
  FitMode verticalFit() const { return verticalFit_; }
  void SetVerticalFit(FitMode m);
  void SetLayoutHorizontal() override { Fit(0); }
  void SetLayoutVertical() override { Fit(1); }
  void OnEnable() override { SetDirty(); }
  void OnRectTransformDimensionsChange() override { SetDirty(); }

 private:
  void Fit(int axis);
  void SetDirty();
  FitMode horizontalFit_ = FitMode::Unconstrained, verticalFit_ = FitMode::Unconstrained;
};

}  // namespace rt
