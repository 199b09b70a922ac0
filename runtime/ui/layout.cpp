/*
 * Queues layout roots and lays them out in four walks: calculate widths, set widths, calculate
 * heights, set heights. Groups collect their children in the first walk and reuse that list in the
 * other three, and heights are calculated only once widths are set, because a flexible grid
 * derives its rows from its width. Groups read their children's wishes through LayoutUtility and
 * store their own totals, which a parent group or a ContentSizeFitter reads the same way. One
 * shared RebuildState holds the queue and a flag that drops marks made during a rebuild.
 */
#include "runtime/ui/layout.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "runtime/engine/engine.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/nested_scratch.h"
#include "runtime/engine/statics.h"

namespace rt {
namespace {

struct RebuildState {
  // Room as the kept lists it trades buffers with have: a panel's many texts changed mid-fight
  // (a finish list filled) mark their roots without growing it.
  RebuildState() { pending.reserve(NestedScratch<Ref<RectTransform>>::kPrimedRoom); }
  // Roots waiting for RebuildPending. MarkLayoutForRebuild keeps the list free of duplicates.
  std::vector<Ref<RectTransform>> pending;
  // True while the walks run. Setting a rectangle can come back through
  // OnRectTransformDimensionsChange and SetDirty, and without this flag each rebuild would queue
  // the next one.
  bool rebuilding = false;
};
RebuildState& RS() {
  static RebuildState s;
  return s;
}
RT_STATIC_RESET_ORDERED(LayoutRebuilder, -10, { LayoutRebuilder::Reset(); });

bool Enabled(Component* c) { return c->IsAlive() && c->isActiveAndEnabled(); }

template <class T>
NestedScratch<T>& Kept() {
  // One pool for each element type, shared by all the walks that list that type.
  static NestedScratch<T> s;
  return s;
}

// A list lent for the caller's walk (kept between calls, one per nesting level): layouts rebuild
// every frame something moves, and their walks recurse.
template <class T>
class KeptList {
 public:
  // The lease lasts as long as this object. A range-for over a temporary KeptList keeps it alive
  // for the whole loop, so a recursive call inside the loop takes a different list.
  KeptList() : lease_(Kept<T>().Take()) {}
  T* begin() { return lease_->data(); }
  T* end() { return lease_->data() + lease_->size(); }
  bool empty() { return lease_->empty(); }

 protected:
  std::vector<T>& list() { return *lease_; }

 private:
  typename NestedScratch<T>::Lease lease_;
};

// The enabled components of type T on the rect's object.
template <class T>
struct EnabledOf : KeptList<T*> {
  // The list is filled before the caller's loop starts, so components added or switched off by an
  // action do not disturb the walk. The layout interfaces do not derive from Component, which is
  // why the cast must be dynamic.
  explicit EnabledOf(const RectTransform* rect) {
    for (Component* c : rect->gameObject()->components())
      if (auto* t = dynamic_cast<T*>(c); t && Enabled(c)) this->list().push_back(t);
  }
};

// A disabled group does not count, so it also ends the climb in MarkLayoutForRebuild.
bool HasLayoutGroup(const RectTransform* rect) {
  for (Component* c : rect->gameObject()->components())
    if (dynamic_cast<ILayoutGroup*>(c) && Enabled(c)) return true;
  return false;
}

// Inactive children are listed too, and the callers test activeInHierarchy themselves. Children
// without a RectTransform are left out.
struct ChildRects : KeptList<RectTransform*> {
  explicit ChildRects(RectTransform* rect) {
    for (Transform* c : rect->transform()->children())
      if (auto* r = c->gameObject()->GetComponent<RectTransform>()) list().push_back(r);
  }
};

void PerformCalculation(RectTransform* rect, const std::function<void(ILayoutElement*)>& action) {
  if (!rect->gameObject()->activeInHierarchy()) return;
  EnabledOf<ILayoutElement> elements(rect);
  // A subtree without layout elements here is no part of this layout (deeper controllers are
  // their own roots).
  if (elements.empty() && !HasLayoutGroup(rect)) return;
  // Children go first because a group's totals are built from the figures its children have just
  // calculated.
  for (RectTransform* child : ChildRects(rect)) PerformCalculation(child, action);
  for (ILayoutElement* e : elements) action(e);
}

void PerformControl(RectTransform* rect, const std::function<void(ILayoutController*)>& action) {
  if (!rect->gameObject()->activeInHierarchy()) return;
  EnabledOf<ILayoutController> controllers(rect);
  // The walk ends at a rectangle without an enabled controller, even if there are controllers
  // further down.
  if (controllers.empty()) return;
  // Self controllers go first so that a group on the same object divides up the size a fitter has
  // just set. The children follow last, when their own rectangles have been placed.
  for (ILayoutController* c : controllers)
    if (dynamic_cast<ILayoutSelfController*>(c)) action(c);
  for (ILayoutController* c : controllers)
    if (!dynamic_cast<ILayoutSelfController*>(c)) action(c);
  for (RectTransform* child : ChildRects(rect)) PerformControl(child, action);
}

// Picks one value from the elements on an object. With priority 1 reporting -1 and two elements of
// priority 0 reporting 40 and 60, the result is 60: unset values are skipped before priorities are
// compared, and a tie goes to the larger value. The fallback is returned only if no element sets a
// value.
float Property(const RectTransform* rect, float (ILayoutElement::*getter)() const, float fallback) {
  if (!rect) return 0;
  float best = fallback;
  int bestPriority = std::numeric_limits<int>::min();
  for (ILayoutElement* e : EnabledOf<ILayoutElement>(rect)) {
    float v = (e->*getter)();
    if (v < 0) continue;
    int p = e->layoutPriority();
    if (p > bestPriority) {
      best = v;
      bestPriority = p;
    } else if (p == bestPriority && v > best) {
      best = v;
    }
  }
  return best;
}

}  // namespace

// ---- utility ----

float LayoutUtility::GetMinSize(const RectTransform* r, int axis) {
  return Property(r, axis == 0 ? &ILayoutElement::minWidth : &ILayoutElement::minHeight, 0);
}
float LayoutUtility::GetPreferredSize(const RectTransform* r, int axis) {
  float pref = Property(r, axis == 0 ? &ILayoutElement::preferredWidth : &ILayoutElement::preferredHeight, 0);
  // Minimum and preferred size may come from different elements, so a minimum of 80 with a
  // preferred size of 50 yields 80.
  return std::max(GetMinSize(r, axis), pref);
}
float LayoutUtility::GetFlexibleSize(const RectTransform* r, int axis) {
  return Property(r, axis == 0 ? &ILayoutElement::flexibleWidth : &ILayoutElement::flexibleHeight, 0);
}

// ---- rebuilder ----

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* root) {
  if (!root) return;
  auto& s = RS();
  // A rebuild started from inside another one must leave the flag set. Only the outermost call
  // clears it.
  bool outer = !s.rebuilding;
  s.rebuilding = true;
  // The order of these four walks matters. The first one refreshes each group's child list for the
  // others, and the vertical calculation may read widths that the second one has set.
  PerformCalculation(root, [](ILayoutElement* e) { e->CalculateLayoutInputHorizontal(); });
  PerformControl(root, [](ILayoutController* c) { c->SetLayoutHorizontal(); });
  PerformCalculation(root, [](ILayoutElement* e) { e->CalculateLayoutInputVertical(); });
  PerformControl(root, [](ILayoutController* c) { c->SetLayoutVertical(); });
  if (outer) s.rebuilding = false;
}

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rect) {
  auto& s = RS();
  if (!rect || s.rebuilding) return;
  RectTransform* root = rect;
  // Climbs only through an unbroken chain of enabled groups. For a text in a row in a column on a
  // plain panel the root is the column, and a rectangle whose parent has no group is its own root.
  for (RectTransform* p = rect->parentRectTransform(); p && HasLayoutGroup(p); p = p->parentRectTransform()) root = p;
  for (const auto& r : s.pending)
    if (r.get() == root) return;
  s.pending.push_back(root);
}

void LayoutRebuilder::RebuildPending() {
  // The pending roots move to a kept list, so both keep their room between frames.
  auto pending = Kept<Ref<RectTransform>>().Take();
  // From here on new marks go into the other buffer, so the list being walked cannot grow.
  pending->swap(RS().pending);
  // Parents before children, so a nested root sees its final size.
  auto depth = [](RectTransform* r) {
    // Counts the transform itself, so one without a parent has depth 1.
    int d = 0;
    for (Transform* t = r->transform(); t; t = t->parent()) ++d;
    return d;
  };
  auto roots = Kept<RectTransform*>().Take();
  for (const auto& r : *pending)
    if (r) roots->push_back(r.get());
  // Insertion sort: stable like std::stable_sort without its buffer, and the list is short.
  for (size_t i = 1; i < roots->size(); ++i) {
    RectTransform* r = (*roots)[i];
    const int d = depth(r);
    size_t j = i;
    // The strict comparison keeps roots of equal depth in the order they were marked. Depths 3, 1,
    // 2 become 1, 3, 2 and then 1, 2, 3.
    for (; j > 0 && depth((*roots)[j - 1]) > d; --j) (*roots)[j] = (*roots)[j - 1];
    (*roots)[j] = r;
  }
  // Tested right before each use, since laying out an earlier root may run code that destroys a
  // later one.
  for (RectTransform* r : *roots)
    if (IsAlive(r)) ForceRebuildLayoutImmediate(r);
}

// Drops the queued roots and clears the rebuilding flag as well.
void LayoutRebuilder::Reset() { RS() = RebuildState{}; }

// ---- layout element ----

void LayoutElement::Dirty() {
  // The setters of LayoutElement call this even when the value stays the same, unlike the groups'
  // SetProperty.
  if (RectTransform* r = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(r);
}

// ---- layout group ----

void LayoutGroup::SetDirty() {
  if (RectTransform* r = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(r);
}

// Refreshes the child list that both axes use, so an override has to call this before it reads
// rectChildren().
void LayoutGroup::CalculateLayoutInputHorizontal() {
  rectChildren_.clear();
  RectTransform* self = rectTransform();
  if (!self) return;
  for (RectTransform* child : ChildRects(self)) {
    if (!child->gameObject()->activeInHierarchy()) continue;
    bool ignored = false;
    // One enabled ignorer that says yes is enough to leave the child out.
    for (ILayoutIgnorer* ig : EnabledOf<ILayoutIgnorer>(child))
      if (ig->ignoreLayout()) ignored = true;
    if (!ignored) rectChildren_.push_back(child);
  }
}

// These totals are what the group reports as its own layout element values. A negative total
// therefore reads as "not set" to the parent.
void LayoutGroup::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis) {
  totalMin_[axis] = totalMin;
  totalPreferred_[axis] = totalPreferred;
  totalFlexible_[axis] = totalFlexible;
}

float LayoutGroup::GetAlignmentOnAxis(int axis) const {
  // The anchor value is read as a cell of a grid three wide, counted row by row. Value 5 is column
  // 2 and row 1, giving 1 horizontally and 0.5 vertically.
  int a = int(childAlignment_);
  return axis == 0 ? float(a % 3) * 0.5f : float(a / 3) * 0.5f;
}

float LayoutGroup::GetStartOffset(int axis, float required) const {
  float requiredSpace = required + float(axis == 0 ? padding_.horizontal() : padding_.vertical());
  RectTransform* self = rectTransform();
  float available = self ? (axis == 0 ? self->rect().width : self->rect().height) : 0;
  // With width 200, padding 10 left and 20 right and content of 100, the surplus is 70, and
  // centred content starts at 10 + 35 = 45. The surplus turns negative when the content does not
  // fit, and centred or end-aligned content then moves towards the start edge.
  float surplus = available - requiredSpace;
  return float(axis == 0 ? padding_.left : padding_.top) + surplus * GetAlignmentOnAxis(axis);
}

void LayoutGroup::SetChildAlongAxis(RectTransform* child, int axis, float pos) const {
  if (!child) return;
  // Both anchors sit on the top-left point before sizeDelta is read, because only then is
  // sizeDelta the child's size.
  child->SetAnchorMin(Vector2::up);
  child->SetAnchorMax(Vector2::up);
  Vector2 a = child->anchoredPosition();
  float size = child->sizeDelta()[axis];
  float pivot = child->pivot()[axis];
  // Vertical positions grow upwards from the anchor, hence the minus signs. With pos 10, size 40
  // and pivot 0.25, x becomes 20 and y becomes -40.
  a[axis] = axis == 0 ? pos + size * pivot : -pos - size * (1 - pivot);
  child->SetAnchoredPosition(a);
}

void LayoutGroup::SetChildAlongAxis(RectTransform* child, int axis, float pos, float size) const {
  if (!child) return;
  child->SetAnchorMin(Vector2::up);
  child->SetAnchorMax(Vector2::up);
  Vector2 s = child->sizeDelta();
  s[axis] = size;
  // Only this axis of the size changes. The position below is worked out from the new size, not
  // the old one.
  child->SetSizeDelta(s);
  Vector2 a = child->anchoredPosition();
  float pivot = child->pivot()[axis];
  a[axis] = axis == 0 ? pos + size * pivot : -pos - size * (1 - pivot);
  child->SetAnchoredPosition(a);
}

// ---- horizontal / vertical ----

void HorizontalOrVerticalLayoutGroup::GetChildSizes(RectTransform* child, int axis, bool controlSize, bool forceExpand,
                                                    float& min, float& preferred, float& flexible) const {
  if (!controlSize) {
    // An uncontrolled child keeps its current size, so it counts as both minimum and preferred.
    min = preferred = child->sizeDelta()[axis];
    flexible = 0;
  } else {
    min = LayoutUtility::GetMinSize(child, axis);
    preferred = LayoutUtility::GetPreferredSize(child, axis);
    flexible = LayoutUtility::GetFlexibleSize(child, axis);
  }
  // Gives a child without a flexible size a share of 1, while a larger share such as 3 is kept.
  // For an uncontrolled child only the slot grows.
  if (forceExpand) flexible = std::max(flexible, 1.0f);
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
  float pad = float(axis == 0 ? padding_.horizontal() : padding_.vertical());
  bool control = axis == 0 ? controlWidth_ : controlHeight_;
  bool expand = axis == 0 ? forceExpandWidth_ : forceExpandHeight_;
  float totalMin = pad, totalPreferred = pad, totalFlexible = 0;
  // True on the axis across the stacking direction: axis 0 for a vertical group, axis 1 for a
  // horizontal one. Sizes there combine by maximum, while along the stack they add up.
  bool alongOther = isVertical ^ (axis == 1);
  for (RectTransform* child : rectChildren()) {
    float min, preferred, flexible;
    GetChildSizes(child, axis, control, expand, min, preferred, flexible);
    if (alongOther) {
      totalMin = std::max(min + pad, totalMin);
      totalPreferred = std::max(preferred + pad, totalPreferred);
      totalFlexible = std::max(flexible, totalFlexible);
    } else {
      totalMin += min + spacing_;
      totalPreferred += preferred + spacing_;
      totalFlexible += flexible;
    }
  }
  // The loop added one gap per child, but there is one gap fewer than children. Padding 20, three
  // children of 50 and spacing 10 give 20 + 180 - 10 = 190. An empty group has no gap to take back
  // and stays at its padding.
  if (!alongOther && !rectChildren().empty()) {
    totalMin -= spacing_;
    totalPreferred -= spacing_;
  }
  totalPreferred = std::max(totalMin, totalPreferred);
  SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
  RectTransform* self = rectTransform();
  if (!self) return;
  float size = axis == 0 ? self->rect().width : self->rect().height;
  bool control = axis == 0 ? controlWidth_ : controlHeight_;
  bool expand = axis == 0 ? forceExpandWidth_ : forceExpandHeight_;
  float alignment = GetAlignmentOnAxis(axis);
  float pad = float(axis == 0 ? padding_.horizontal() : padding_.vertical());
  bool alongOther = isVertical ^ (axis == 1);
  if (alongOther) {
    float inner = size - pad;
    for (RectTransform* child : rectChildren()) {
      float min, preferred, flexible;
      GetChildSizes(child, axis, control, expand, min, preferred, flexible);
      // With size 200, padding 20 and a child of minimum 50 and preferred 100, the slot is 100, or
      // the full 180 if the child is flexible. The minimum wins when the inner space is smaller,
      // so the child may overflow.
      float required = Math::Clamp(inner, min, flexible > 0 ? size : preferred);
      float start = GetStartOffset(axis, required);
      // An uncontrolled child is aligned inside its slot: 100 wide in a slot of 180, centred, it
      // is moved by 40.
      if (control)
        SetChildAlongAxis(child, axis, start, required);
      else
        SetChildAlongAxis(child, axis, start + (required - child->sizeDelta()[axis]) * alignment);
    }
    return;
  }
  float pos = float(axis == 0 ? padding_.left : padding_.top);
  float perFlexible = 0;
  // Spare space goes to flexible children if there are any, and otherwise moves the whole row or
  // column by the alignment. The preferred total already contains the padding, which
  // GetStartOffset adds again, so it is subtracted for that call.
  float surplus = size - GetTotalPreferredSize(axis);
  if (surplus > 0) {
    if (GetTotalFlexibleSize(axis) == 0)
      pos = GetStartOffset(axis, GetTotalPreferredSize(axis) - pad);
    else if (GetTotalFlexibleSize(axis) > 0)
      perFlexible = surplus / GetTotalFlexibleSize(axis);
  }
  float t = 0;
  // Shares a shortage evenly: at size 150 between a minimum of 100 and a preferred total of 200, t
  // is 0.5 and each child gets the midpoint of its own range. The test avoids a division by zero
  // when both totals are equal.
  if (GetTotalMinSize(axis) != GetTotalPreferredSize(axis))
    t = Math::Clamp01((size - GetTotalMinSize(axis)) / (GetTotalPreferredSize(axis) - GetTotalMinSize(axis)));
  for (RectTransform* child : rectChildren()) {
    float min, preferred, flexible;
    GetChildSizes(child, axis, control, expand, min, preferred, flexible);
    float childSize = Math::Lerp(min, preferred, t) + flexible * perFlexible;
    if (control)
      SetChildAlongAxis(child, axis, pos, childSize);
    else
      SetChildAlongAxis(child, axis, pos + (childSize - child->sizeDelta()[axis]) * alignment);
    // Advances by the slot, not by the child's own size, so uncontrolled children stay evenly
    // spread.
    pos += childSize + spacing_;
  }
}

void HorizontalLayoutGroup::CalculateLayoutInputHorizontal() {
  // The base call must come first, as CalcAlongAxis loops over the list it collects.
  LayoutGroup::CalculateLayoutInputHorizontal();
  CalcAlongAxis(0, false);
}

void VerticalLayoutGroup::CalculateLayoutInputHorizontal() {
  LayoutGroup::CalculateLayoutInputHorizontal();
  CalcAlongAxis(0, true);
}

// ---- grid ----

void GridLayoutGroup::CalculateLayoutInputHorizontal() {
  LayoutGroup::CalculateLayoutInputHorizontal();
  int n = int(rectChildren().size());
  int minColumns, preferredColumns;
  if (constraint_ == Constraint::FixedColumnCount) {
    minColumns = preferredColumns = constraintCount_;
  } else if (constraint_ == Constraint::FixedRowCount) {
    // Rounds up, so 7 cells in 3 rows need 3 columns. The small subtraction keeps a division that
    // comes out a hair above a whole number from adding a column.
    minColumns = preferredColumns = int(std::ceil(float(n) / float(constraintCount_) - 0.001f));
  } else {
    minColumns = 1;
    // Aims at a roughly square block: 10 cells prefer 4 columns.
    preferredColumns = int(std::ceil(std::sqrt(float(n))));
  }
  float pad = float(padding_.horizontal());
  // Padding 10, cells of 100, spacing 5 and 3 columns give 10 + 315 - 5 = 320. The flexible size
  // of -1 leaves it unset.
  SetLayoutInputForAxis(pad + (cellSize_.x + spacing_.x) * float(minColumns) - spacing_.x,
                        pad + (cellSize_.x + spacing_.x) * float(preferredColumns) - spacing_.x, -1, 0);
}

void GridLayoutGroup::CalculateLayoutInputVertical() {
  int n = int(rectChildren().size());
  int minRows;
  if (constraint_ == Constraint::FixedColumnCount) {
    minRows = int(std::ceil(float(n) / float(constraintCount_) - 0.001f));
  } else if (constraint_ == Constraint::FixedRowCount) {
    minRows = constraintCount_;
  } else {
    RectTransform* self = rectTransform();
    float width = self ? self->rect().width : 0;
    // Adding one spacing makes up for the last cell having no gap after it. Width 320 with padding
    // 10, cells of 100 and spacing 5 gives 315 / 105 = 3 per row, and the 0.001 absorbs rounding
    // error.
    int perRow = std::max(
        1, int(std::floor((width - float(padding_.horizontal()) + spacing_.x + 0.001f) / (cellSize_.x + spacing_.x))));
    minRows = int(std::ceil(float(n) / float(perRow)));
  }
  float space = float(padding_.vertical()) + (cellSize_.y + spacing_.y) * float(minRows) - spacing_.y;
  SetLayoutInputForAxis(space, space, -1, 1);
}

void GridLayoutGroup::SetCellsAlongAxis(int axis) {
  const auto& children = rectChildren();
  int n = int(children.size());
  if (axis == 0) {
    // Horizontal pass: only sizes; positions need both axes and are set in the vertical pass.
    for (RectTransform* c : children) {
      c->SetAnchorMin(Vector2::up);
      c->SetAnchorMax(Vector2::up);
      c->SetSizeDelta(cellSize_);
    }
    return;
  }
  RectTransform* self = rectTransform();
  if (!self || n == 0) return;
  float width = self->rect().width, height = self->rect().height;
  int countX = 1, countY = 1;
  if (constraint_ == Constraint::FixedColumnCount) {
    countX = constraintCount_;
    // Integer division rounded up: 7 cells in 3 columns take 2 full rows and one more.
    if (n > countX) countY = n / countX + (n % countX > 0 ? 1 : 0);
  } else if (constraint_ == Constraint::FixedRowCount) {
    countY = constraintCount_;
    if (n > countY) countX = n / countY + (n % countY > 0 ? 1 : 0);
  } else {
    auto fit = [](float size, int pad, float cell, float sp) {
      // Cells that take up no room would divide by zero or less, so the count is unlimited here
      // and is limited to the number of children below.
      if (cell + sp <= 0) return std::numeric_limits<int>::max();
      return std::max(1, int(std::floor((size - float(pad) + sp + 0.001f) / (cell + sp))));
    };
    countX = fit(width, padding_.horizontal(), cellSize_.x, spacing_.x);
    countY = fit(height, padding_.vertical(), cellSize_.y, spacing_.y);
  }
  // Splits the corner into a right flag and a bottom flag: LowerRight, 3, gives 1 and 1.
  int cornerX = int(startCorner_) % 2, cornerY = int(startCorner_) / 2;
  // perMain is the number of cells before wrapping. actualX and actualY are the extent really
  // occupied, so 3 children in a row with room for 5 are aligned as a block 3 wide.
  int perMain, actualX, actualY;
  if (startAxis_ == Axis::Horizontal) {
    perMain = countX;
    actualX = std::clamp(countX, 1, n);
    actualY = std::clamp(countY, 1, int(std::ceil(float(n) / float(perMain))));
  } else {
    perMain = countY;
    actualY = std::clamp(countY, 1, n);
    actualX = std::clamp(countX, 1, int(std::ceil(float(n) / float(perMain))));
  }
  Vector2 required{float(actualX) * cellSize_.x + float(actualX - 1) * spacing_.x,
                   float(actualY) * cellSize_.y + float(actualY - 1) * spacing_.y};
  Vector2 start{GetStartOffset(0, required.x), GetStartOffset(1, required.y)};
  for (int i = 0; i < n; ++i) {
    int x, y;
    if (startAxis_ == Axis::Horizontal) {
      // With 3 per row, child 4 lands in column 1 of row 1.
      x = i % perMain;
      y = i / perMain;
    } else {
      x = i / perMain;
      y = i % perMain;
    }
    // Mirrors within the occupied block, so in 3 columns column 0 becomes 2.
    if (cornerX == 1) x = actualX - 1 - x;
    if (cornerY == 1) y = actualY - 1 - y;
    SetChildAlongAxis(children[size_t(i)], 0, start.x + (cellSize_.x + spacing_.x) * float(x), cellSize_.x);
    SetChildAlongAxis(children[size_t(i)], 1, start.y + (cellSize_.y + spacing_.y) * float(y), cellSize_.y);
  }
}

// ---- content size fitter ----

void ContentSizeFitter::SetHorizontalFit(FitMode m) {
  if (m == horizontalFit_) return;
  horizontalFit_ = m;
  SetDirty();
}
void ContentSizeFitter::SetVerticalFit(FitMode m) {
  if (m == verticalFit_) return;
  verticalFit_ = m;
  SetDirty();
}
// The fitter's own resizing can lead back here, and MarkLayoutForRebuild drops that mark while the
// rebuild runs.
void ContentSizeFitter::SetDirty() {
  if (RectTransform* r = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(r);
}
void ContentSizeFitter::Fit(int axis) {
  RectTransform* r = rectTransform();
  FitMode mode = axis == 0 ? horizontalFit_ : verticalFit_;
  if (!r || mode == FitMode::Unconstrained) return;
  // Reads values left by the calculation walk for the same axis, including the totals of a group
  // on this object. If no element sets a value, the size becomes 0.
  float size = mode == FitMode::MinSize ? LayoutUtility::GetMinSize(r, axis) : LayoutUtility::GetPreferredSize(r, axis);
  r->SetSizeWithCurrentAnchors(RectTransform::Axis(axis), size);
}

}  // namespace rt
