/*
 * Turns anchors, pivot and size delta into a local rectangle and an offset from a reference point
 * in the parent's rectangle. Nothing derived is cached, so reading a rectangle recurses up through
 * the parents. The shape setters go through Change, which records anchored positions, mutates,
 * writes the positions back and then notifies. Re-parenting follows the same record, change and
 * restore pattern through a hook installed at static initialisation. The utility functions at the
 * end map screen points onto a rectangle's plane and then into the space rect() uses.
 */
#include "runtime/ui/rect_transform.h"

#include <vector>

#include "runtime/engine/game_object.h"
#include "runtime/engine/parent_change.h"
#include "runtime/engine/transform.h"
#include "runtime/ui/screen_ray.h"

namespace rt {

// Only the direct parent counts; a plain Transform in between hides any rectangle further up.
RectTransform* RectTransform::parentRectTransform() const {
  Transform* p = transform()->parent();
  return p ? p->gameObject()->GetComponent<RectTransform>() : nullptr;
}

Rect RectTransform::parentRect() const {
  RectTransform* p = parentRectTransform();
  return p ? p->rect() : Rect();
}

// The reference lies between the anchors at the pivot's fraction. With anchors 0 and 1 and pivot
// 0.25, a parent spanning -100 to 100 gives -100 + 200 * 0.25 = -50.
Vector2 RectTransform::AnchorReference(const Rect& parent) const {
  Vector2 a{anchorMin_.x + (anchorMax_.x - anchorMin_.x) * pivot_.x,
            anchorMin_.y + (anchorMax_.y - anchorMin_.y) * pivot_.y};
  return {parent.x + parent.width * a.x, parent.y + parent.height * a.y};
}

Rect RectTransform::rect() const {
  Rect p = parentRect();
  // With both anchors equal the first term vanishes and sizeDelta is the size itself. Stretched
  // from 0 to 1 in a parent 200 wide, a delta of -20 gives 180.
  Vector2 size{p.width * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x,
               p.height * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y};
  return Rect(-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y);
}

Vector2 RectTransform::anchoredPosition() const {
  Vector3 lp = transform()->localPosition();
  Vector2 ref = AnchorReference(parentRect());
  return {lp.x - ref.x, lp.y - ref.y};
}

void RectTransform::SetAnchoredPosition(Vector2 v) {
  Vector2 ref = AnchorReference(parentRect());
  Vector3 lp = transform()->localPosition();
  Vector3 next{ref.x + v.x, ref.y + v.y, lp.z};
  // An unchanged position is not written, so restoring positions that never moved leaves their
  // Transforms alone.
  if (next.x != lp.x || next.y != lp.y) transform()->SetLocalPosition(next);
}

Vector3 RectTransform::anchoredPosition3D() const {
  Vector2 a = anchoredPosition();
  return {a.x, a.y, transform()->localPosition().z};
}

void RectTransform::SetAnchoredPosition3D(Vector3 v) {
  Vector2 ref = AnchorReference(parentRect());
  transform()->SetLocalPosition({ref.x + v.x, ref.y + v.y, v.z});
}

// Runs `mutate` on this rectangle's shape while the anchored positions of this object and its
// child rectangles stay where they were, then tells listeners down the tree.
template <class F>
void RectTransform::Change(F&& mutate) {
  struct Kept {
    RectTransform* rt;
    Vector2 anchored;
  };
  // Filled before the mutation, because an anchored position is measured against anchors and
  // parent sizes that the mutation changes.
  std::vector<Kept> kept;
  kept.push_back({this, anchoredPosition()});
  std::vector<RectTransform*> stack{this};
  // Every rectangle below whose size depends on ours (stretched anchors) changes too; their
  // children keep their anchored positions as well.
  while (!stack.empty()) {
    RectTransform* r = stack.back();
    stack.pop_back();
    for (Transform* c : r->transform()->children())
      if (auto* crt = c->gameObject()->GetComponent<RectTransform>()) {
        kept.push_back({crt, crt->anchoredPosition()});
        stack.push_back(crt);
      }
  }
  mutate();
  for (const Kept& k : kept) k.rt->SetAnchoredPosition(k.anchored);
  // A separate pass after all positions are restored, so a listener does not see a half-updated
  // subtree.
  for (const Kept& k : kept) k.rt->Notify();
}

void RectTransform::Notify() {
  dimensionsChanged = true;
  for (Component* c : gameObject()->components())
    if (auto* l = dynamic_cast<RectTransformListener*>(c); l && c->IsAlive()) l->OnRectTransformDimensionsChange();
}

namespace {
// The rectangles of a subtree being re-parented, with their anchored positions and sizes (to tell
// whose shape changed). Kept between calls so re-parenting allocates nothing once warm; a nested
// call (a listener re-parenting) uses the room past its caller's.
struct KeptRect {
  RectTransform* rect;
  Vector2 anchored;
  Vector2 size;
};
std::vector<KeptRect>& KeptRects() {
  static std::vector<KeptRect> kept;
  return kept;
}
}  // namespace

struct RectParenting {
  RectParenting() { SetParentChangeWrap(&RectTransform::KeepAcrossParenting); }
};
// Constructing this object installs the hook before any code re-parents through it; RectParenting
// is a friend because the hook is private.
static const RectParenting kRectParenting;

void RectTransform::KeepAcrossParenting(Transform* moved, bool worldPositionStays, void (*change)(void*),
                                        void* context) {
  auto* self = moved->gameObject()->GetComponent<RectTransform>();
  if (!self) return change(context);
  std::vector<KeptRect>& kept = KeptRects();
  // Marks where this call's entries begin; those before it belong to an outer call still in
  // progress.
  const size_t start = kept.size();
  kept.push_back({self, self->anchoredPosition(), self->rect().size()});
  // Breadth-first over a list that grows as it is walked. Access is by index because push_back may
  // move the storage.
  for (size_t i = start; i < kept.size(); ++i)
    for (Transform* c : kept[i].rect->transform()->children())
      if (auto* crt = c->gameObject()->GetComponent<RectTransform>())
        kept.push_back({crt, crt->anchoredPosition(), crt->rect().size()});
  change(context);
  // With worldPositionStays the moved object's own entry is skipped, as restoring its anchored
  // position would undo the world pose just kept.
  for (size_t i = start + (worldPositionStays ? 1 : 0); i < kept.size(); ++i)
    kept[i].rect->SetAnchoredPosition(kept[i].anchored);
  for (size_t i = start; i < kept.size(); ++i)
    if (kept[i].rect->rect().size() != kept[i].size) kept[i].rect->Notify();
  // Drops this call's entries but keeps the capacity and the outer call's entries.
  kept.resize(start);
}

void RectTransform::SetAnchorMin(Vector2 v) {
  // Setting the same value neither rewrites positions nor notifies; the three setters below do
  // likewise.
  if (v != anchorMin_) Change([&] { anchorMin_ = v; });
}
void RectTransform::SetAnchorMax(Vector2 v) {
  if (v != anchorMax_) Change([&] { anchorMax_ = v; });
}
void RectTransform::SetPivot(Vector2 v) {
  if (v != pivot_) Change([&] { pivot_ = v; });
}
void RectTransform::SetSizeDelta(Vector2 v) {
  if (v != sizeDelta_) Change([&] { sizeDelta_ = v; });
}

void RectTransform::Set(Vector2 aMin, Vector2 aMax, Vector2 piv, Vector2 anchored, Vector2 size) {
  Change([&] {
    anchorMin_ = aMin;
    anchorMax_ = aMax;
    pivot_ = piv;
    sizeDelta_ = size;
  });
  // Must follow Change, which puts the old anchored position back.
  SetAnchoredPosition(anchored);
}

Vector2 RectTransform::offsetMin() const { return anchoredPosition() - Vector2::Scale(sizeDelta_, pivot_); }
Vector2 RectTransform::offsetMax() const {
  return anchoredPosition() + Vector2::Scale(sizeDelta_, Vector2::one - pivot_);
}
// Moves the lower-left corner by d and keeps the upper-right one: the size shrinks by d and the
// pivot shifts by its share. With pivot 0.5, size 100 and position 0, going from -50 to -30 gives
// d = 20, size 80 and position 10, so offsetMax is still 50.
void RectTransform::SetOffsetMin(Vector2 v) {
  Vector2 d = v - offsetMin();
  Vector2 anchored = anchoredPosition() + Vector2::Scale(d, Vector2::one - pivot_);
  Change([&] { sizeDelta_ -= d; });
  SetAnchoredPosition(anchored);
}
void RectTransform::SetOffsetMax(Vector2 v) {
  Vector2 d = v - offsetMax();
  // The mirror case: the lower-left corner stays, so the pivot moves by d times its own fraction.
  Vector2 anchored = anchoredPosition() + Vector2::Scale(d, pivot_);
  Change([&] { sizeDelta_ += d; });
  SetAnchoredPosition(anchored);
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  int i = int(axis);
  Rect p = parentRect();
  Vector2 s = sizeDelta_;
  // Subtracts what the anchors already span. For a size of 150 in a parent 400 wide with anchors
  // 0.25 and 0.75, the delta is 150 - 200 = -50.
  s[i] = size - (i == 0 ? p.width : p.height) * (anchorMax_[i] - anchorMin_[i]);
  SetSizeDelta(s);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
  int axis = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
  bool fromEnd = edge == Edge::Top || edge == Edge::Right;
  float a = fromEnd ? 1.0f : 0.0f;
  Vector2 aMin = anchorMin_, aMax = anchorMax_, s = sizeDelta_;
  aMin[axis] = a;
  aMax[axis] = a;
  s[axis] = size;
  Vector2 anchored = anchoredPosition();
  Change([&] {
    anchorMin_ = aMin;
    anchorMax_ = aMax;
    sizeDelta_ = s;
  });
  // Measures from the edge to the pivot. With inset 10, size 100 and pivot 0.5 this is 60 from the
  // left or bottom and -60 from the right or top.
  anchored[axis] = fromEnd ? -inset - size * (1 - pivot_[axis]) : inset + size * pivot_[axis];
  SetAnchoredPosition(anchored);
}

void RectTransform::GetLocalCorners(Vector3 c[4]) const {
  Rect r = rect();
  c[0] = {r.xMin(), r.yMin(), 0};
  c[1] = {r.xMin(), r.yMax(), 0};
  c[2] = {r.xMax(), r.yMax(), 0};
  c[3] = {r.xMax(), r.yMin(), 0};
}

void RectTransform::GetWorldCorners(Vector3 c[4]) const {
  GetLocalCorners(c);
  const Matrix4x4& m = transform()->localToWorldMatrix();
  for (int i = 0; i < 4; ++i) c[i] = m.MultiplyPoint3x4(c[i]);
}

// ---- utility ----

Ray RectTransformUtility::ScreenPointToRay(const Camera* cam, Vector2 sp) { return detail::ScreenRay(cam, sp); }

Vector2 RectTransformUtility::WorldToScreenPoint(const Camera* cam, Vector3 world) {
  return detail::WorldToScreen(cam, world);
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform* rect, Vector2 sp, const Camera* cam,
                                                              Vector3& world) {
  world = Vector3::zero;
  if (!rect) return false;
  Ray ray = ScreenPointToRay(cam, sp);
  // The plane passes through the pivot, since the Transform's position is the pivot's, and faces
  // along the rectangle's rotated back direction.
  Plane plane(rect->transform()->rotation() * Vector3::back, rect->transform()->position());
  float enter = 0;
  if (!plane.Raycast(ray, enter)) return false;
  world = ray.GetPoint(enter);
  return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vector2 sp, const Camera* cam,
                                                              Vector2& local) {
  local = Vector2::zero;
  Vector3 world;
  if (!ScreenPointToWorldPointInRectangle(rect, sp, cam, world)) return false;
  local = Vector2(rect->transform()->InverseTransformPoint(world));
  return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform* rect, Vector2 sp, const Camera* cam) {
  Vector2 local;
  // A null rect fails the first call, so it is not dereferenced. The local point has the pivot as
  // origin, as rect() does, so the two compare directly.
  return ScreenPointToLocalPointInRectangle(rect, sp, cam, local) && rect->rect().Contains(local);
}

}  // namespace rt
