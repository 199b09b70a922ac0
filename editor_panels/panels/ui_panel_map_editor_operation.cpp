/*
 * Lays a frame with four handles over a piece of the map and turns pointer drags into moves,
 * uniform scaling and turns of that piece. InitData binds the piece: it projects points of its
 * bounds through the main camera onto the overlay's plane and records the reference pose and
 * handle distance. Body drags arrive through the drag handlers, move the selected piece and end
 * with a new InitData. Handle drags arrive as begin, step and end calls with a handle index; the
 * begin call must come first, since the steps work from the pose and handle positions it stores.
 */
#include "editor_panels/panels/ui_panel_map_editor_operation.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "editor/core/map_editor_input_mgr.h"
#include "editor/core/map_editor_mgr.h"
#include "editor/core/map_object_root.h"
#include "editor/runtime/editor_selection.h"
#include "editor/runtime/game_object_extensions.h"
#include "editor_panels/panels/panel_find.h"
#include "foundation/config/game_config.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/math/quaternion.h"
#include "runtime/render/camera.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/rect_transform.h"
#include "runtime/ui/widgets.h"
#include <charconv>

namespace {

rt::Camera* UICamera() { return MapEditorInputMgr::ins()->uiCamera.get(); }

// Where a screen point meets the rectangle's plane, seen through the UI camera.
bool PlaceAt(rt::RectTransform* r, rt::Vector3 screen, rt::Transform* moved) {
  rt::Vector3 world;
  // On a miss the transform stays where it was. The camera has to be the UI camera here, because
  // the rectangle lies in the overlay's space and not in the map's.
  if (!r || !rt::RectTransformUtility::ScreenPointToWorldPointInRectangle(r, {screen.x, screen.y}, UICamera(), world))
    return false;
  moved->SetPosition(world);
  return true;
}

// The palette row of a piece whose name is a positive component id.
std::shared_ptr<ComponentConfig> RowOf(const rt::GameObject* piece) {
  if (!piece) return nullptr;
  const std::string& name = piece->name();
  int id = 0;
  const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), id);
  // The whole name has to be the number: "12" passes, while "12a", "0", "-3", an empty name and a
  // number too large for int give no row.
  if (ec != std::errc() || end != name.data() + name.size() || id <= 0) return nullptr;
  auto row = GameConfig::instance()->GetComponentConfig(id);
  // The id is compared again so that a lookup answering with another row counts as no row.
  return row && row->id == id ? row : nullptr;
}

}  // namespace

void UIPanelMapEditorOperation::Awake() {
  MapEditorPanel::Awake();
  rt::Transform* t = transform();
  curRecTran = GetComponent<rt::RectTransform>();
  if (rt::Transform* mask = t->Find("Image_mask")) {
    Image_mask = mask->gameObject()->GetComponent<rt::Image>();
    backRecTran = mask->gameObject()->GetComponent<rt::RectTransform>();
  }
  // Both tables follow the order of kHandles, so index i means the same handle in the buttons, the
  // taps and the child arrays. Reordering one means reordering them together.
  rt::Ref<rt::Button>* buttons[4] = {&btn_left, &btn_right, &btn_up, &btn_down};
  void (UIPanelMapEditorOperation::*taps[4])() = {
      &UIPanelMapEditorOperation::OnClickLeft, &UIPanelMapEditorOperation::OnClickRight,
      &UIPanelMapEditorOperation::OnClickUp, &UIPanelMapEditorOperation::OnClickDown};
  for (int i = 0; i < 4; ++i) {
    rt::Transform* h = t->Find(kHandles[i]);
    if (!h) continue;
    childObjs[size_t(i)] = h->gameObject();
    childRecTrans[size_t(i)] = h->gameObject()->GetComponent<rt::RectTransform>();
    childOriginPostions[size_t(i)] = h->position();
    *buttons[i] = h->gameObject()->GetComponent<rt::Button>();
    PanelFind::Bind(this, buttons[i]->get(), taps[i]);
  }
}

void UIPanelMapEditorOperation::InitData(rt::Transform* ts) {
  if (!ts) return;
  rt::Transform* main = ts->Find("main");
  // A child named "main" alone sets the frame's size when there is one; otherwise the whole piece
  // does.
  const rt::Bounds bounds = GameObjectExtensions::CalculateBounds((main ? main : ts)->gameObject());
  targetTs = ts;
  originScale = ts->localScale();
  originRotate = ts->eulerAngles();
  originPos = ts->position();
  const rt::Vector3 size = bounds.size();
  // The map plane is y and z, so z is the width. A piece 2 high and 4 wide gives 0.5; a zero width
  // gives 1 instead of a division by zero.
  boundBoxRatio = size.z != 0 ? size.y / size.z : 1;
  rt::Camera* cam = rt::Camera::main();
  if (!cam) return;
  const rt::Vector3 p = originPos, e = bounds.extents;
  // In handle order: left lies towards +z, right towards -z, then up and down along y. The points
  // are set off from the piece's position, not from the centre of its bounds.
  const rt::Vector3 points[4] = {p + rt::Vector3(0, 0, e.z), p - rt::Vector3(0, 0, e.z), p + rt::Vector3(0, e.y, 0),
                                 p - rt::Vector3(0, e.y, 0)};
  // The overlay goes first because the handles are its children and move along with it; placed
  // earlier, they would be shifted off their points.
  PlaceAt(curRecTran.get(), cam->WorldToScreenPoint(p), transform());
  for (int i = 0; i < 4; ++i)
    if (rt::GameObject* h = childObjs[size_t(i)].get())
      PlaceAt(childRecTrans[size_t(i)].get(), cam->WorldToScreenPoint(points[i]), h->transform());
  if (childObjs[0] && childObjs[1])
    pivotDis = rt::Vector3::Distance(childObjs[0]->transform()->position(), childObjs[1]->transform()->position());
  RefreshButtonState();
  ResizeSelectBackground();
}

void UIPanelMapEditorOperation::ShowHandle(int index, bool on) {
  if (rt::GameObject* h = childObjs[size_t(index)].get()) h->SetActive(on);
}

void UIPanelMapEditorOperation::RefreshButtonState() {
  // The row comes from the input manager's current selection, not from targetTs.
  auto row = RowOf(MapEditorInputMgr::ins()->CurrentSelectObject.get());
  if (!row) return;
  ShowHandle(3, row->copy_allow == 1);
  ShowHandle(2, row->delete_allow == 1);
  ShowHandle(0, row->rotate_zoom_allow == 1);
  ShowHandle(1, row->rotate_zoom_allow == 1);
}

void UIPanelMapEditorOperation::ResizeSelectBackground() {
  rt::RectTransform* a = childRecTrans[0].get();
  rt::RectTransform* b = childRecTrans[1].get();
  if (!a || !b) return;
  const rt::Vector2 p0 = a->anchoredPosition(), p1 = b->anchoredPosition();
  // The frame is a square on the larger of the two handle offsets: handles 80 apart in x and 60 in
  // y give a side of 80.
  const float side = std::max(std::abs(p1.x - p0.x), std::abs(p1.y - p0.y));
  SetBackgroundSize({side, side});
}

void UIPanelMapEditorOperation::SetBackgroundSize(rt::Vector2 newSize) {
  rt::RectTransform* r = backRecTran.get();
  if (!r) return;
  const rt::Vector2 size = r->rect().size();
  const rt::Vector2 d{newSize.x - size.x, newSize.y - size.y};
  const rt::Vector2 pivot = r->pivot();
  const rt::Vector2 mn = r->offsetMin(), mx = r->offsetMax();
  // The growth is split by the pivot so that the pivot point stays in place. Growing from 100 to
  // 120 with pivot 0.25 moves the lower offset by -5 and the upper by +15.
  r->SetOffsetMin({mn.x - d.x * pivot.x, mn.y - d.y * pivot.y});
  r->SetOffsetMax({mx.x + d.x * (1 - pivot.x), mx.y + d.y * (1 - pivot.y)});
}

rt::Vector3 UIPanelMapEditorOperation::RotateRound(rt::Vector3 position, rt::Vector3 center, rt::Vector3 axis,
                                                   float angle) {
  return center + rt::Quaternion::AngleAxis(angle, axis) * (position - center);
}

void UIPanelMapEditorOperation::OnBeginChildDrag(int index) {
  (void)index;
  if (rt::Transform* piece = targetTs.get()) {
    originScale = piece->localScale();
    originRotate = piece->eulerAngles();
    originPos = piece->position();
  }
  // The upper and lower handles are hidden because a step does not move them along; OnEndChildDrag
  // places them anew and lets the row decide which show.
  ShowHandle(2, false);
  ShowHandle(3, false);
  for (size_t i = 0; i < 4; ++i)
    if (rt::GameObject* h = childObjs[i].get()) childOriginPostions[i] = h->transform()->position();
}

void UIPanelMapEditorOperation::OnChildDrag(int index, rt::Vector3 pos) {
  if (index >= 0 && index < 4)
    if (rt::GameObject* h = childObjs[size_t(index)].get()) h->transform()->SetPosition(pos);
  const rt::Vector3 one{1, 1, 1};
  // For an index other than 0 or 1 the two equal vectors stay, which gives a turn of 0 degrees.
  rt::Vector3 a = one, b = one, pivot = one;
  if (index == 0) {
    a = childOriginPostions[0] - childOriginPostions[1];
    b = pos - childOriginPostions[1];
    pivot = childOriginPostions[1];
  } else if (index == 1) {
    a = childOriginPostions[1] - childOriginPostions[0];
    b = pos - childOriginPostions[0];
    pivot = childOriginPostions[0];
  }
  // Compares the line from the opposite handle at drag start with the line to the pointer now. A
  // quarter turn counter-clockwise on the overlay reads as 90 about z.
  rotatedAngle = rt::Quaternion::FromToRotation(a, b).eulerAngles().z;
  rt::Transform* piece = targetTs.get();
  if (!piece || !childObjs[0] || !childObjs[1]) return;
  const float ratio =
      rt::Vector3::Distance(childObjs[0]->transform()->position(), childObjs[1]->transform()->position()) / pivotDis;
  const float factor = std::min(ratio, MaxScale);
  rt::Camera* cam = rt::Camera::main();
  if (!cam) return;
  const rt::Vector2 screen = rt::RectTransformUtility::WorldToScreenPoint(UICamera(), pivot);
  // The pivot is a point of the overlay, so it passes through the screen to reach the map. Its
  // depth does not matter: the turn is about the x axis, and the pivot's x has no effect on it.
  const rt::Vector3 pivotInMap = cam->ScreenToWorldPoint({screen.x, screen.y, 0});
  // The starting pose is restored at each step because angle and factor are measured from the
  // drag's start; applied to the last step's result they would pile up. Position comes before
  // RotateAround, which moves it about the pivot.
  piece->SetEulerAngles(originRotate);
  piece->SetPosition(originPos);
  piece->SetLocalScale(originScale * factor);
  piece->RotateAround(pivotInMap, {1, 0, 0}, rotatedAngle);
}

void UIPanelMapEditorOperation::OnEndChildDrag(int index) {
  rt::GameObject* h0 = childObjs[0].get();
  rt::GameObject* h1 = childObjs[1].get();
  if (!h0 || !h1) return;
  rt::Vector3 p0 = h0->transform()->position(), p1 = h1->transform()->position();
  if ((index == 0 || index == 1) && rt::Vector3::Distance(p0, p1) / pivotDis >= MaxScale) {
    // Back to the capped scale's distance: the handles match the piece again.
    rt::Vector3& moved = index == 0 ? p0 : p1;
    const rt::Vector3& other = index == 0 ? p1 : p0;
    moved = other + (moved - other).normalized() * (MaxScale * pivotDis);
    (index == 0 ? h0 : h1)->transform()->SetPosition(moved);
  }
  const rt::Vector3 center = (p0 + p1) * 0.5f;
  // Turns the right handle a quarter about the centre and shortens the arm by the height ratio: an
  // arm of (50, 0) with ratio 0.5 becomes (0, 25). The lower handle, p0 + p1 - up, is its mirror
  // image through the centre.
  const rt::Vector3 up = center + (RotateRound(p1, center, {0, 0, 1}, 90) - center) * boundBoxRatio;
  if (rt::GameObject* h2 = childObjs[2].get()) h2->transform()->SetPosition(up);
  if (rt::GameObject* h3 = childObjs[3].get()) h3->transform()->SetPosition(p0 + p1 - up);
  RefreshButtonState();
  ResizeSelectBackground();
}

bool UIPanelMapEditorOperation::PointerPoints(const rt::PointerEventData& e, rt::Vector3& onPlane,
                                              rt::Vector3& inMap) const {
  rt::RectTransform* r = curRecTran.get();
  if (!r || !rt::RectTransformUtility::ScreenPointToWorldPointInRectangle(r, e.position, e.pressEventCamera(), onPlane))
    return false;
  rt::Camera* cam = rt::Camera::main();
  inMap = cam ? cam->ScreenToWorldPoint({e.position.x, e.position.y, 0}) : rt::Vector3::zero;
  return true;
}

void UIPanelMapEditorOperation::FollowPointer(rt::Vector3 onPlane, rt::Vector3 inMap, rt::Transform* piece) {
  transform()->SetPosition(onPlane + offsetTransPos);
  // The piece keeps its x, as a drag works in the y-z plane only. The offset keeps the grabbed
  // point under the pointer: a piece at y 3 grabbed at y 2 has offset 1, so a pointer at y 5 puts
  // it at 6.
  if (piece) piece->SetPosition(rt::Vector3(piece->position().x, inMap.y, inMap.z) + offsetPos);
}

void UIPanelMapEditorOperation::OnBeginDrag(rt::PointerEventData& e) {
  rt::Vector3 w, v;
  if (!PointerPoints(e, w, v)) return;
  offsetTransPos = transform()->position() - w;
  if (rt::GameObject* piece = EditorSelection::activeGameObject()) {
    const rt::Vector3 p = piece->transform()->position();
    offsetPos = p - rt::Vector3(p.x, v.y, v.z);
  }
}

void UIPanelMapEditorOperation::OnDrag(rt::PointerEventData& e) {
  rt::Vector3 w, v;
  if (!PointerPoints(e, w, v)) return;
  rt::GameObject* piece = EditorSelection::activeGameObject();
  FollowPointer(w, v, piece ? piece->transform() : nullptr);
}

void UIPanelMapEditorOperation::OnEndDrag(rt::PointerEventData& e) {
  rt::Vector3 w, v;
  if (!PointerPoints(e, w, v)) return;
  rt::GameObject* piece = EditorSelection::activeGameObject();
  if (!piece) return;
  FollowPointer(w, v, piece->transform());
  // Snapping runs after the last move and before InitData, so the overlay and the stored pose take
  // the snapped position.
  if (MapEditorMgr::ins()->EnableAutoGrid)
    if (MapObjectRoot* root = MapObjectRoot::ins()) root->OnEndMoveObject(piece);
  InitData(piece->transform());
}

RT_TYPE(UIPanelMapEditorOperation, rt::ScriptBehaviour) {
  using P = UIPanelMapEditorOperation;
  t.Method("RefreshButtonState", &P::RefreshButtonState);
  t.Method("ResizeSelectBackground", &P::ResizeSelectBackground);
}
