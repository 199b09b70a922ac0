#pragma once
// The editor's main panel: toolbars, palette tabs, editing steps and the edit rectangle whose
// touches go to the editor's input by touch mode. The editing state itself (touch mode, step,
// auto-grid, toolbar visibility) lives in MapEditorMgr, which outlives the scene.
#include <map>
#include <string>

#include "editor/core/map_editor_mgr.h"
#include "editor_panels/panels/map_editor_ui_mgr.h"
#include "runtime/engine/coroutine.h"
#include "runtime/engine/fwd.h"
#include "runtime/engine/object.h"
#include "runtime/math/vector.h"
#include "runtime/ui/event_system.h"
// The other panels the editor core reaches through this header.
#include "editor_panels/panels/ui_panel_map_editor_down.h"
#include "editor_panels/panels/ui_panel_map_editor_map_layer.h"
#include "editor_panels/panels/ui_panel_map_editor_operation.h"

namespace rt {
class Button;
class Image;
class RectTransform;
}  // namespace rt

// The component group of a palette row, and the key of the palette tabs.
enum class MapEditorComponentType : int {
  Default = -1,
  Script = 1,
  DecorationLayer = 2,
  Ground = 3,
  Platform = 4,
  Decoration = 5,
  Item = 6,
  Motive = 7,
  Organ = 8,
  OrganAttack = 9,
  Monster = 10,
  Boss = 11,
  Npc = 12,
  Other = 13,
  Grid = 14,
  Fragile = 15,
  PlayerPoint = 10001,
  WeaponPoint = 10002,
};

class UIPanelMapEditor : public MapEditorPanel<UIPanelMapEditor>,
                         public rt::IPointerDownHandler,
                         public rt::IPointerUpHandler,
                         public rt::IBeginDragHandler,
                         public rt::IDragHandler,
                         public rt::IEndDragHandler {
 public:
  static constexpr const char* kPanelName = "UIPanelMapEditor";

  // Whether the pen button was visible when the toolbars were last hidden.
  bool isPenBtnVisible = true;
  // The map's edge object (children "left", "right", "up", "down"); the scene's "MapEdge" when the
  // template binds none.
  rt::Ref<rt::GameObject> obj_MapEdge;
  // The edit rectangle "ClickMask".
  rt::Ref<rt::RectTransform> maskRecTran;
  // The background grid's world position at creation.
  rt::Vector3 originGridPos;
  rt::Ref<rt::GameObject> objBottomToolbar;
  // "Maps/Grid" of the scene; may be absent.
  rt::Ref<rt::GameObject> objGrid;
  // The highlight image of each tab that has one.
  std::map<MapEditorComponentType, rt::Ref<rt::GameObject>> dicTabImages;

  rt::Ref<rt::Button> btn_save_out, btn_layer_select, btn_layer_property, btn_hide, btn_pen, btn_delete, btn_finger,
      btn_net, btn_cancel, btn_run;
  rt::Ref<rt::GameObject> img_hide, img_pen, img_delete, img_finger, img_net, img_cancel;
  // The six map-size buttons, in the order of their handlers.
  rt::Ref<rt::Button> btn_width_left_plus, btn_width_left_reduce, btn_width_right_plus, btn_width_right_reduce,
      btn_height_up_plus, btn_height_up_reduce;

  void Awake() override;
  void Start() override;
  void Update() override;

  // The edit rectangle's pointer events, by touch mode (drags and releases cancel a long press).
  void OnPointerDown(rt::PointerEventData& e) override;
  void OnDrag(rt::PointerEventData& e) override;
  void OnPointerUp(rt::PointerEventData& e) override;
  void OnBeginDrag(rt::PointerEventData&) override {}
  void OnEndDrag(rt::PointerEventData&) override {}

  void OnClickWidthLeftPlus();
  void OnClickWidthLeftReduce();
  void OnClickWidthRightPlus();
  void OnClickWidthRightReduce();
  void OnClickHeightUpPlus();
  void OnClickHeightUpReduce();
  // Asks the scripts to open the editor settings ("map_editor", "open_settings").
  void OnClickSaveOut();
  void OnClickDisaster() {}
  void OnClickRule() {}
  void OnClickData() {}
  void OnClickLayerSelect();
  void OnClickLayerProperty();
  void OnClickHide();
  // The pen button: to the eraser. The eraser button: to the pen.
  void OnClickPen();
  void OnClickDelete();
  void OnClickFinger();
  void OnClickNet();
  // Undo, then the undo highlight follows the history.
  void OnClickCancel();
  void OnClickRedo();
  // The run button: checks the map, asks when no weapon point drops a weapon, then test-plays.
  void OnClickRun();
  void OnClickPreview() {}
  void OnClickHelp() {}
  void OnClickChange() {}

  void OnClickScript() { OnClickTab(MapEditorComponentType::Script); }
  void OnClickGround() { OnClickTab(MapEditorComponentType::Ground); }
  void OnClickPlatform() { OnClickTab(MapEditorComponentType::Platform); }
  void OnClickDecoration() { OnClickTab(MapEditorComponentType::Decoration); }
  void OnClickItem() { OnClickTab(MapEditorComponentType::Item); }
  void OnClickMotive() { OnClickTab(MapEditorComponentType::Motive); }
  void OnClickOrgan() { OnClickTab(MapEditorComponentType::Organ); }
  void OnClickOrganAttack() { OnClickTab(MapEditorComponentType::OrganAttack); }
  void OnClickGrid() { OnClickTab(MapEditorComponentType::Grid); }
  void OnClickFragile() { OnClickTab(MapEditorComponentType::Fragile); }
  // The decoration-layer tab leaves the highlights as they are.
  void OnClickDecorationLayer();
  void OnClickPlayerPoint();
  void OnClickWeaponPoint();
  void OnClickTab(MapEditorComponentType tabType);
  // Each highlight on exactly when its key is `tabType` (Default: all off).
  void RefreshTabImages(MapEditorComponentType tabType);

  // The undo highlight is on while the history holds a step.
  void RefreshUndoBtnState();
  void ChangeToPenMode() { OnClickDelete(); }
  void ChangeToFingerMode() { OnClickFinger(); }
  // Back to the object step from the spawn or weapon step.
  void ChangeToEditObjectMode();
  // The four edges at the stored edge box.
  void Reset();
  void OnShowAdjustMapSizeBtn(bool flag);
  void ResetGridPos();
  // The grid at its origin + (its x, E(offset.y), E(offset.z)), E rounding down to an even number
  // when positive.
  void AjustGridPos(rt::Vector3 offset);
  void RefreshBrushBtnState();
  void RefreshNetBtnState();

  // Leaves the editor for the test-play scenes.
  rt::Routine AsyncLoad();

 private:
  void SwitchStep(MapEditorStep to);
  // A spawn-point step's button: into the step with its tab lit, or, from inside it, back to the
  // object step with no tab lit.
  void ToggleStep(MapEditorStep step, MapEditorComponentType tab);
  void StartRun();
  // Moves edge `name` of the edge object by `delta` along z (or y) and returns its new coordinate.
  bool MoveEdge(const char* name, float dy, float dz, float& stored);
  rt::Button* BindButton(const std::string& path, void (UIPanelMapEditor::*handler)());
};
