/*
 * Turns finger positions into edits of the map. The handlers cast a ray from the main camera onto
 * the map object layer: in adding mode a hit selects the object and a miss places a new piece,
 * while deleting and selecting act on what was hit. Placing by touch and by drag share PlaceAt.
 * The handlers pass state through the singleton: UpdateWithAdded leaves the bounds that
 * OnDragMoveOrAdd steps from, and the grab offset used when a marker is moved. OnUpdate has to run
 * regularly for the long press to be noticed.
 */
#include "editor/core/map_editor_input_mgr.h"

#include <cmath>
#include <optional>

#include "editor/core/editor_layer_mgr.h"
#include "editor/core/map_object_base.h"
#include "editor/core/map_object_root.h"
#include "editor/runtime/editor_selection.h"
#include "editor/runtime/editor_undo.h"
#include "editor/runtime/game_object_extensions.h"
#include "editor_panels/panels/ui_panel_map_editor.h"
#include "foundation/config/dev_config.h"
#include "foundation/config/game_config.h"
#include "foundation/util/extension.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/layer_mask.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/input/input.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/physics.h"
#include "runtime/render/camera.h"
#include "ui/core/ui_pop_msg.h"

// The singleton lives for the whole run; each test starts from a fresh one.
struct MapEditorInputMgrReset {
  static void Run() { MapEditorInputMgr::instance_.reset(); }
};
RT_STATIC_RESET(MapEditorInputMgr, { MapEditorInputMgrReset::Run(); });

namespace {

// The two fields differ when a collider on the layer belongs to no map object; UpdateWithAdded
// then neither selects nor places.
struct Hit {
  MapObjectBase* base = nullptr;  // the map object of the hit, or null
  bool any = false;
};

std::optional<rt::Ray> RayAt(const rt::Vector3& screen) {
  rt::Camera* cam = rt::Camera::main();
  if (!cam) return std::nullopt;
  return cam->ScreenPointToRay(screen);
}

Hit CastAt(const rt::Vector3& screen, int mask) {
  Hit out;
  auto ray = RayAt(screen);
  rt::RaycastHit hit;
  if (!ray || !rt::Physics::Raycast(*ray, hit, MapObjectRoot::kRayLength, mask)) return out;
  out.any = true;
  if (hit.collider) out.base = Extension::GetComponentFully<MapObjectBase>(hit.collider->gameObject());
  return out;
}

// Gives zero without a main camera. Placing and moving take y and z from here; x comes from the
// layer or is fixed.
rt::Vector3 WorldOf(const rt::Vector3& screen) {
  rt::Camera* cam = rt::Camera::main();
  return cam ? cam->ScreenToWorldPoint(screen) : rt::Vector3::zero;
}

// Both kinds of spawn marker are exempt from deleting, drag painting and the long press.
bool IsMarker(const rt::GameObject* obj) {
  if (!obj) return false;
  return obj->GetComponent<MapObjectSpawnPoint>() || obj->GetComponent<MapObjectWeaponSpawnPoint>();
}

float Stride(float size) { return size < 1 ? 1.0f : size; }

}  // namespace

MapEditorInputMgr* MapEditorInputMgr::ins() {
  if (!instance_) {
    instance_ = std::make_shared<MapEditorInputMgr>();
    // The mask is filled in here and not by the class itself; an instance made elsewhere would
    // cast with mask 0.
    instance_->mask = rt::LayerMask::GetMask({"MapEditorObject"});
  }
  return instance_.get();
}

// Works on the current selection, so it has to run before CurrentSelectObject is replaced.
void MapEditorInputMgr::Unbright() {
  if (rt::GameObject* cur = CurrentSelectObject.get())
    if (auto* base = Extension::GetComponentFully<MapObjectBase>(cur)) base->SetBright(false);
}

rt::GameObject* MapEditorInputMgr::PlaceAt(const rt::Vector3& at) {
  MapObjectRoot* root = MapObjectRoot::ins();
  if (!root || !root->OnPreCreateObject(at, currentSelectId, 0.1f, 0.1f)) return nullptr;
  rt::Transform* layer = EditorLayerMgr::ins()->GetCurLayerTransform();
  rt::GameObject* obj = root->CreateObjectById(currentSelectId, layer);
  if (!obj) return nullptr;
  // Made keeping its world placement: its world scale is the template's.
  const rt::Vector3 templateScale = obj->transform()->lossyScale();
  // Position and scale are set before OnPostCreateObject so that it works on the final placement.
  // It may still shift the piece, which is why the effect below and OnDragMoveOrAdd read the
  // position back from the object.
  obj->transform()->SetPosition(at);
  obj->transform()->SetLocalScale(CheckLocslScale(templateScale));
  root->OnPostCreateObject(obj);
  root->PlayClickEffect(obj->transform()->position());
  CurrentSelectObject = obj;
  return obj;
}

void MapEditorInputMgr::UpdateWithAdded(const rt::Vector3& touchPos) {
  const Hit hit = CastAt(touchPos, mask);
  if (hit.any) {
    Unbright();
    if (!hit.base) return;
    rt::GameObject* obj = hit.base->gameObject();
    CurrentSelectObject = obj;
    // Markers do not start the long press, and OnUpdate does not test for them itself.
    if (!IsMarker(obj)) {
      isMapObjectPressed = true;
      lastMapObjectPressedTime = rt::Time::time();
    }
    // Keeps the gap between object and finger so the object does not jump when dragged: grabbed at
    // y 4.2 with the object at 5, the gap is 0.8, and a finger at 6 puts it at 6.8.
    _position_delta = obj->transform()->position() - WorldOf(touchPos);
    pos_begin_touch = obj->transform()->position();
    auto* weapon = obj->GetComponent<MapObjectWeaponSpawnPoint>();
    // Stored even when null, so choosing another kind of object drops the earlier weapon marker.
    CurrentSelectWeapon = weapon;
    if (!weapon) return;
    if (auto* down = MapEditorUIMgr::GetPanel<UIPanelMapEditorDown>()) down->Sync(weapon);
    // Switches off the first child of the weapon markers under this parent, the chosen one
    // included, so the line that switches the chosen one back on must come after the loop.
    if (rt::Transform* parent = obj->transform()->parent())
      for (int i = 0; i < parent->childCount(); ++i) {
        rt::Transform* sibling = parent->GetChild(i);
        if (sibling->gameObject()->GetComponent<MapObjectWeaponSpawnPoint>() && sibling->childCount() > 0)
          sibling->GetChild(0)->gameObject()->SetActive(false);
      }
    if (obj->transform()->childCount() > 0) obj->transform()->GetChild(0)->gameObject()->SetActive(true);
    if (MapObjectRoot* root = MapObjectRoot::ins()) root->CheckAllConflict();
    if (UITips::ins()) {
      const int order = weapon->Order();
      UITips::ins()->ShowTips(order <= 0
                                  ? std::string("您正在设置武器出生点枪支，请点击底部枪械设置。")
                                  : "您正在设置武器" + std::to_string(order) + "出生点枪支，请点击底部枪械设置。");
    }
    return;
  }
  CurrentSelectWeapon = nullptr;
  Unbright();
  // The id is tested first, so without a chosen piece no limit message pops up.
  if (currentSelectId <= 0 || IsExceedMaxObjectCount(currentSelectId)) return;
  const rt::Vector3 w = WorldOf(touchPos);
  const rt::Vector3 candidate{EditorLayerMgr::ins()->GetCurLayerTransform()->position().x, w.y, w.z};
  // When placing is refused the bounds of the previous piece stay.
  if (rt::GameObject* obj = PlaceAt(candidate)) boundingBox = MapObjectRoot::PlacementBounds(obj);
  _position_delta = rt::Vector3::zero;
}

// Paints at most one piece per call, once the finger is a full piece away from the last centre.
// With centre y 10 and height 2, a finger at 11.5 is too near in y, and one at 12.3 places at y
// 12. The y axis is tested first, and the other axis keeps the finger's value.
void MapEditorInputMgr::OnDragMoveOrAdd(const rt::Vector3& touchPos) {
  const Hit hit = CastAt(touchPos, mask);
  if (hit.base) {
    Unbright();
    CurrentSelectObject = hit.base->gameObject();
  }
  rt::GameObject* cur = CurrentSelectObject.get();
  if (!cur || IsMarker(cur) || IsExceedMaxObjectCount(currentSelectId)) return;
  const rt::Vector3 w = WorldOf(touchPos);
  rt::Vector3 at{EditorLayerMgr::ins()->GetCurLayerTransform()->position().x, w.y, w.z};
  const rt::Vector3 c = boundingBox.center;
  const rt::Vector3 s = boundingBox.size();
  if (std::fabs(c.y - at.y) >= s.y) {
    at.y = at.y > c.y ? c.y + Stride(s.y) : c.y - Stride(s.y);
  } else if (std::fabs(c.z - at.z) >= s.z) {
    at.z = at.z > c.z ? c.z + Stride(s.z) : c.z - Stride(s.z);
  } else {
    return;
  }
  if (rt::GameObject* obj = PlaceAt(at)) at = obj->transform()->position();
  // The centre moves on even when the piece was refused, so a drag can continue past an occupied
  // spot.
  boundingBox.center = at;
}

// If the ray meets no map object, the current selection is the one acted on.
void MapEditorInputMgr::UpdateWithDelete(const rt::Vector3& touchPos) {
  const Hit hit = CastAt(touchPos, mask);
  if (hit.any) {
    if (hit.base) CurrentSelectObject = hit.base->gameObject();
    rt::GameObject* cur = CurrentSelectObject.get();
    CurrentSelectWeapon = cur ? cur->GetComponent<MapObjectWeaponSpawnPoint>() : nullptr;
  }
  rt::GameObject* cur = CurrentSelectObject.get();
  if (!cur) return;
  MapObjectRoot* root = MapObjectRoot::ins();
  // A marker is not removed; it merely loses the selection. For other objects DeleteCheckDecrate
  // still needs the object, so it runs before Delete, and the undo button is refreshed once the
  // deletion is done.
  if (!IsMarker(cur)) {
    if (root) root->PlayClickEffect(cur->transform()->position());
    cur->SetActive(false);
    if (root) root->DeleteCheckDecrate(cur);
    EditorRuntime::Delete(cur);
    if (auto* panel = MapEditorUIMgr::GetPanel<UIPanelMapEditor>()) panel->RefreshUndoBtnState();
  }
  if (root) root->CheckAllConflict();
  CurrentSelectObject = nullptr;
}

void MapEditorInputMgr::UpdateWithSelected(const rt::Vector3& touchPos) {
  const Hit hit = CastAt(GetTouchPosition(), mask);
  if (!hit.base) {
    ClearSelectObject();
    return;
  }
  rt::GameObject* obj = hit.base->gameObject();
  // Markers and pieces whose config forbids finger mode become current without the operation
  // overlay; the grab offset is taken for a later move.
  if (!IsMarker(obj) && CanChangeToFingerMode(obj)) {
    SelectObject(obj);
    return;
  }
  CurrentSelectObject = obj;
  _position_delta = obj->transform()->position() - WorldOf(touchPos);
}

bool MapEditorInputMgr::OnSpawnOrWeaponPointMove(const rt::Vector3& touchPos) {
  rt::GameObject* cur = CurrentSelectObject.get();
  if (!cur || !IsMarker(cur)) return false;
  return MoveSpawnOrWeaponPosition(cur, touchPos);
}

bool MapEditorInputMgr::MoveSpawnOrWeaponPosition(rt::GameObject* obj, const rt::Vector3& touchPos) {
  if (!obj) return false;
  const rt::Vector3 w = WorldOf(touchPos);
  // Markers stay in the plane x = 0 and follow the finger in y and z alone.
  obj->transform()->SetPosition({0, w.y + _position_delta.y, w.z + _position_delta.z});
  if (MapObjectRoot* root = MapObjectRoot::ins()) root->SetBrightAll(false);
  // Moving the object raises its changed flag, so it is cleared after SetPosition.
  obj->transform()->SetHasChanged(false);
  return true;
}

// Grid pieces and normal pieces are counted against separate limits. With a limit of 100, a count
// of 99 still allows a piece and a count of 100 refuses it. Without a root there is nothing to
// count and the answer is false.
bool MapEditorInputMgr::IsExceedMaxObjectCount(int curSelectId) {
  MapObjectRoot* root = MapObjectRoot::ins();
  if (MapObjectRoot::IsGridObjectById(curSelectId)) {
    if (!root || root->GetGridMapObjectCount() < DevConfig::MapEditorMaxAllowGridMapObjectNumber) return false;
    UIPopMsg::Show("地形刷组件数量达到上限!");
    return true;
  }
  if (!root || root->GetNormalMapObjectCount() < DevConfig::MapEditorMaxAllowMapObjectNumber) return false;
  UIPopMsg::Show("组件数量达到上限!");
  return true;
}

bool MapEditorInputMgr::IsExceedMaxObjectCount(const rt::GameObject* obj) {
  return IsExceedMaxObjectCount(MapObjectRoot::ObjectId(obj));
}

// Keeps the sign, so mirrored pieces stay mirrored: -0.3 becomes -1, 0 and 0.5 become 1, and -2
// and 3 stay.
rt::Vector3 MapEditorInputMgr::CheckLocslScale(rt::Vector3 scale) {
  auto fix = [](float v) { return v < 0 ? std::min(v, -1.0f) : v < 1 ? 1.0f : v; };
  return {fix(scale.x), fix(scale.y), fix(scale.z)};
}

// Objects without a positive id or a config row are refused.
bool MapEditorInputMgr::CanChangeToFingerMode(const rt::GameObject* curSelectObject) {
  const int id = MapObjectRoot::ObjectId(curSelectObject);
  if (id <= 0) return false;
  auto row = GameConfig::instance()->GetComponentConfig(id);
  return row && row->finger_allow == 1;
}

void MapEditorInputMgr::SelectObject(rt::GameObject* obj) {
  if (!obj) return;
  CurrentSelectObject = obj;
  EditorSelection::SetActiveObject(obj);
  if (auto* overlay = MapEditorUIMgr::ShowPanel<UIPanelMapEditorOperation>()) overlay->InitData(obj->transform());
}

void MapEditorInputMgr::ClearSelectObject() {
  if (!CurrentSelectObject) return;
  CurrentSelectObject = nullptr;
  EditorSelection::SetActiveObject(nullptr);
  MapEditorUIMgr::ClosePanel<UIPanelMapEditorOperation>();
}

void MapEditorInputMgr::ClearSelect() {
  // With id 0 the next touch on an empty spot places nothing.
  currentSelectId = 0;
  ClearSelectObject();
}

void MapEditorInputMgr::BeginMapObjectPressed() {
  isMapObjectPressed = true;
  lastMapObjectPressedTime = rt::Time::time();
}

// A press that began at 10.0 takes effect on the first call after 10.5, unless EndMapObjectPressed
// came first. The object is held in a local, so SelectObject gets it whatever the mode change does
// to the selection. The flag is cleared even when finger mode is not allowed, so a press is tried
// once.
void MapEditorInputMgr::OnUpdate() {
  if (!isMapObjectPressed || rt::Time::time() - lastMapObjectPressedTime <= PRESS_TIME) return;
  rt::GameObject* cur = CurrentSelectObject.get();
  if (cur && CanChangeToFingerMode(cur)) {
    if (auto* panel = MapEditorUIMgr::GetPanel<UIPanelMapEditor>()) panel->ChangeToFingerMode();
    SelectObject(cur);
  }
  isMapObjectPressed = false;
}

bool MapEditorInputMgr::GetTouchDown() {
  return rt::Input::touchCount() > 0 && rt::Input::GetTouch(0).phase == rt::TouchPhase::Began;
}

bool MapEditorInputMgr::GetTouchUp() {
  // No touch at all counts as released, so a missed end event cannot leave a drag open.
  if (rt::Input::touchCount() == 0) return true;
  const rt::TouchPhase p = rt::Input::GetTouch(0).phase;
  return p == rt::TouchPhase::Ended || p == rt::TouchPhase::Canceled;
}

rt::Vector3 MapEditorInputMgr::GetTouchPosition() {
  if (rt::Input::touchCount() == 0) return rt::Vector3::zero;
  const rt::Vector2 p = rt::Input::GetTouch(0).position;
  return {p.x, p.y, 0};
}

bool MapEditorInputMgr::IsTouchPositionHasObject() const {
  // Without a touch GetTouchPosition returns zero, which is also a real screen point, so this case
  // is settled before casting.
  if (rt::Input::touchCount() == 0) return false;
  return CastAt(GetTouchPosition(), mask).base != nullptr;
}
