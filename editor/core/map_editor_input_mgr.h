#pragma once
// The editor's touch input: placing the chosen palette piece under the finger, painting a run of
// pieces by dragging, erasing, picking an object for the operation overlay, dragging the spawn
// markers and the long press into finger mode, within the object limits. The main panel forwards
// its pointer events and its per-frame call here.
#include <memory>

#include "editor/core/map_editor_mgr.h"
#include "runtime/engine/fwd.h"
#include "runtime/engine/object.h"
#include "runtime/math/geometry.h"
#include "runtime/math/vector.h"

class MapObjectWeaponSpawnPoint;

class MapEditorInputMgr {
 public:
  static constexpr int MAX_NUM = 9999;
  static constexpr float PRESS_TIME = 0.5f;

  // The physics layer "MapEditorObject".
  int mask = 0;
  bool isTouchDown = false;
  // The bounds of the last piece placed by a touch: the painting stride.
  rt::Bounds boundingBox;
  rt::Ref<rt::Camera> uiCamera;
  rt::Vector3 pos_begin_touch;
  rt::Ref<rt::GameObject> CurrentSelectObject;
  rt::Ref<MapObjectWeaponSpawnPoint> CurrentSelectWeapon;
  // Object position minus the finger's world point when it was grabbed.
  rt::Vector3 _position_delta;
  // The palette piece chosen for placing; 0: none.
  int currentSelectId = 0;
  TouchBehaviour touchBehaviour = TouchBehaviour::Added;
  bool isMapObjectPressed = false;
  float lastMapObjectPressedTime = 0;

  // Created on first use; lives for the whole run.
  static MapEditorInputMgr* ins();

  void UpdateWithAdded(const rt::Vector3& touchPos);
  void OnDragMoveOrAdd(const rt::Vector3& touchPos);
  void UpdateWithDelete(const rt::Vector3& touchPos);
  void UpdateWithSelected(const rt::Vector3& touchPos);
  bool OnSpawnOrWeaponPointMove(const rt::Vector3& touchPos);
  bool MoveSpawnOrWeaponPosition(rt::GameObject* obj, const rt::Vector3& touchPos);

  // Whether one more piece of the id would pass its limit; pops the limit message when so.
  bool IsExceedMaxObjectCount(int curSelectId);
  bool IsExceedMaxObjectCount(const rt::GameObject* obj);
  // Components in [0, 1) become 1, negative ones at most -1.
  static rt::Vector3 CheckLocslScale(rt::Vector3 scale);
  static bool CanChangeToFingerMode(const rt::GameObject* curSelectObject);

  void SelectObject(rt::GameObject* obj);
  void ClearSelectObject();
  void ClearSelect();
  void BeginMapObjectPressed();
  void EndMapObjectPressed() { isMapObjectPressed = false; }
  void OnUpdate();

  static bool GetTouchDown();
  static bool GetTouchUp();
  static rt::Vector3 GetTouchPosition();
  bool IsTouchPositionHasObject() const;

 private:
  // The placed piece of the palette id at the point, snapped and tiled; null when none was made.
  rt::GameObject* PlaceAt(const rt::Vector3& at);
  void Unbright();
  friend struct MapEditorInputMgrReset;
  static inline std::shared_ptr<MapEditorInputMgr> instance_;
};
