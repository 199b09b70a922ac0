#pragma once
// The selection overlay over a selected piece: dragging its body moves the piece in the map plane
// (snapped to the 0.5 grid at the end with auto-grid); dragging a side handle scales the piece
// uniformly (at most 4 times) and turns it about the world x axis through the point under the
// other side handle. Which handles show follows the piece's palette row. Nothing of it is
// recorded in the undo history.
#include <array>

#include "editor_panels/panels/map_editor_ui_mgr.h"
#include "runtime/engine/fwd.h"
#include "runtime/engine/object.h"
#include "runtime/math/vector.h"
#include "runtime/ui/event_system.h"

namespace rt {
class Button;
class Image;
class RectTransform;
}  // namespace rt

class UIPanelMapEditorOperation : public MapEditorPanel<UIPanelMapEditorOperation>,
                                  public rt::IBeginDragHandler,
                                  public rt::IDragHandler,
                                  public rt::IEndDragHandler {
 public:
  static constexpr const char* kPanelName = "UIPanelMapEditorOperation";
  // Handles, in index order: the two side handles (each the other's pivot), then upper and lower.
  static constexpr const char* kHandles[4] = {"btn_left", "btn_right", "btn_up", "btn_down"};
  static constexpr float MaxScale = 4;

  // Height over width of the piece's bounds at binding.
  float boundBoxRatio = 1;
  rt::Ref<rt::RectTransform> curRecTran;
  rt::Ref<rt::RectTransform> backRecTran;
  std::array<rt::Ref<rt::GameObject>, 4> childObjs;
  std::array<rt::Ref<rt::RectTransform>, 4> childRecTrans;
  // Handle positions at the start of a handle drag.
  std::array<rt::Vector3, 4> childOriginPostions{};
  // The bound piece.
  rt::Ref<rt::Transform> targetTs;
  // Degrees of the current handle drag.
  float rotatedAngle = 0;
  // The piece's world Euler angles, position and local scale at binding or handle-drag start.
  rt::Vector3 originRotate;
  rt::Vector3 originPos;
  rt::Vector3 originScale{1, 1, 1};
  // Distance between the side handles at binding: the scale ratio's reference.
  float pivotDis = 1;
  // Piece position minus the pointer's map point at body-drag start (x part 0).
  rt::Vector3 offsetPos;
  // Overlay position minus the pointer's point on the overlay plane at body-drag start.
  rt::Vector3 offsetTransPos;
  rt::Ref<rt::Image> Image_mask;
  rt::Ref<rt::Button> btn_left, btn_right, btn_up, btn_down;

  void Awake() override;

  // Binds the overlay to the piece and lays out background and handles over it.
  void InitData(rt::Transform* ts);
  // Handles shown by the selected piece's row (rotate/zoom: the side handles; delete: upper;
  // copy: lower); unchanged without a row.
  void RefreshButtonState();
  void ResizeSelectBackground();
  // Resizes "Image_mask" about its own pivot.
  void SetBackgroundSize(rt::Vector2 newSize);
  void OnBeginChildDrag(int index);
  void OnChildDrag(int index, rt::Vector3 pos);
  void OnEndChildDrag(int index);
  static rt::Vector3 RotateRound(rt::Vector3 position, rt::Vector3 center, rt::Vector3 axis, float angle);

  // The body's drag moves the selected piece.
  void OnBeginDrag(rt::PointerEventData& e) override;
  void OnDrag(rt::PointerEventData& e) override;
  void OnEndDrag(rt::PointerEventData& e) override;

  void OnClickLeft() {}
  void OnClickRight() {}
  void OnClickUp() {}
  void OnClickDown() {}

 private:
  // The pointer's point on the overlay plane and its map point; false when it misses the plane.
  bool PointerPoints(const rt::PointerEventData& e, rt::Vector3& onPlane, rt::Vector3& inMap) const;
  void FollowPointer(rt::Vector3 onPlane, rt::Vector3 inMap, rt::Transform* piece);
  void ShowHandle(int index, bool on);
};
