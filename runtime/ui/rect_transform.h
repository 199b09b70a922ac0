#pragma once
// Rectangles of UI objects.
//
// The engine's Transform stays every object's transform: a RectTransform is a component beside it
// that adds anchors, pivot and size. The pose lives in the Transform alone — the anchored position
// is read from and written to the Transform's local position, relative to the anchor reference
// point in the parent's rectangle — so code that moves the Transform moves the rectangle too.
// Changing a rectangle's size, anchors or pivot keeps the anchored positions of the object and of
// its child rectangles, so children follow the edges they are anchored to; so does giving it a new
// parent (without worldPositionStays; with it, the object keeps its world pose and the rectangles
// below it keep theirs). A parent without a
// RectTransform counts as a zero-sized rectangle at its origin.
#include "runtime/engine/component.h"
#include "runtime/math/geometry.h"
#include "runtime/math/vector.h"

namespace rt {

class Camera;

// Told when the object's rectangle changed size or shape (graphics, layout groups).
class RectTransformListener {
 public:
  virtual ~RectTransformListener() = default;
  virtual void OnRectTransformDimensionsChange() = 0;
};

class RectTransform final : public Component {
 public:
  enum class Edge { Left = 0, Right = 1, Top = 2, Bottom = 3 };
  enum class Axis { Horizontal = 0, Vertical = 1 };

  // Normalised positions in the parent's rectangle.
  Vector2 anchorMin() const { return anchorMin_; }
  void SetAnchorMin(Vector2 v);
  Vector2 anchorMax() const { return anchorMax_; }
  void SetAnchorMax(Vector2 v);
  // Normalised position in this rectangle about which it is placed, rotated and scaled.
  Vector2 pivot() const { return pivot_; }
  void SetPivot(Vector2 v);
  // Size relative to the distance between the anchors.
  Vector2 sizeDelta() const { return sizeDelta_; }
  void SetSizeDelta(Vector2 v);
  // Position of the pivot relative to the anchor reference point.
  Vector2 anchoredPosition() const;
  void SetAnchoredPosition(Vector2 v);
  Vector3 anchoredPosition3D() const;
  void SetAnchoredPosition3D(Vector3 v);
  // Lower-left corner relative to the lower-left anchor; upper-right relative to the upper-right one.
  Vector2 offsetMin() const;
  void SetOffsetMin(Vector2 v);
  Vector2 offsetMax() const;
  void SetOffsetMax(Vector2 v);

  // In local coordinates: the pivot is the origin.
  Rect rect() const;
  // Corners in local, then world, space: bottom-left, top-left, top-right, bottom-right.
  void GetLocalCorners(Vector3 corners[4]) const;
  void GetWorldCorners(Vector3 corners[4]) const;

  void SetSizeWithCurrentAnchors(Axis axis, float size);
  // Anchors both ends of the axis to the edge, places the rectangle `inset` from it with `size`.
  void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);
  // Sets anchors, pivot and position in one go (one change notification).
  void Set(Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 anchoredPosition, Vector2 sizeDelta);

  // The parent's rectangle (zero without a parent RectTransform).
  Rect parentRect() const;
  RectTransform* parentRectTransform() const;

  // Changes since the flag was last cleared (layout and drawing read it).
  bool dimensionsChanged = true;

 private:
  template <class F>
  void Change(F&& mutate);
  Vector2 AnchorReference(const Rect& parent) const;
  void Notify();
  // Around a parent change: the moved object (unless its world pose stays) and the rectangles below
  // it keep their anchored positions, so they follow the new parent's edges.
  static void KeepAcrossParenting(Transform* moved, bool worldPositionStays, void (*change)(void*), void* context);
  friend struct RectParenting;

  Vector2 anchorMin_{0.5f, 0.5f}, anchorMax_{0.5f, 0.5f}, pivot_{0.5f, 0.5f};
  Vector2 sizeDelta_{100, 100};
};

class RectTransformUtility {
 public:
  // `cam` null means a screen-space overlay: screen pixels are world units on the z = 0 plane.
  static bool ScreenPointToWorldPointInRectangle(const RectTransform* rect, Vector2 screenPoint, const Camera* cam,
                                                 Vector3& worldPoint);
  static bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vector2 screenPoint, const Camera* cam,
                                                 Vector2& localPoint);
  static bool RectangleContainsScreenPoint(const RectTransform* rect, Vector2 screenPoint, const Camera* cam = nullptr);
  static Vector2 WorldToScreenPoint(const Camera* cam, Vector3 worldPoint);
  static Ray ScreenPointToRay(const Camera* cam, Vector2 screenPoint);
};

}  // namespace rt
