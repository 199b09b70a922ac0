#pragma once
// The editor's main panel, its palette, and the operation overlay of a selected object: the
// members the editor core calls.
#include <string>
#include <vector>

#include "editor/core/map_editor_mgr.h"
#include "editor_panels/panels/map_editor_ui_mgr.h"
#include "runtime/engine/fwd.h"
#include "runtime/engine/object.h"
#include "runtime/math/vector.h"

class MapObjectWeaponSpawnPoint;
class OneMapObjectBase;
class OneMapObjectWeapon;

class UIPanelMapEditor : public MapEditorPanel<UIPanelMapEditor> {
 public:
  static constexpr const char* kPanelName = "UIPanelMapEditor";
  // Whether the undo button shows its active image.
  bool undoActive = false;

  // The editing area's pointer events (screen pixels, depth 0), handed to the touch input by the
  // editor's touch mode; `inside`: within the editing rectangle.
  void OnPointerDown(const rt::Vector3& pos, bool inside = true);
  void OnDrag(const rt::Vector3& pos, bool inside = true);
  void OnPointerUp();
  void Update() override;

  // The run button: when the map may be test-played, the document for the return is left in
  // MapObjectRoot::data, the map is written merged (the test play reads record_json), the editor's
  // objects are switched off and the test-play scenes load; otherwise false with the reason.
  bool OnClickRun(std::string& error);

  // Finger mode, unless the input's current target does not allow it.
  void ChangeToFingerMode();
  // The undo button is active while the history holds a step.
  void RefreshUndoBtnState();
};

class UIPanelMapEditorDown : public MapEditorPanel<UIPanelMapEditorDown> {
 public:
  static constexpr const char* kPanelName = "UIPanelMapEditorDown";
  // The current component group.
  int group_id = 1;
  // What the palette lists: the group's pieces, the spawn points (no cells) or the theme's weapons.
  LoadType loaded = LoadType::MapObject;
  std::vector<int> cells;
  // The weapon cells the palette shows (their badges follow the shown marker).
  std::vector<rt::Ref<OneMapObjectWeapon>> weaponCells;

  // Fills the palette; listing pieces while the spawn or weapon step is current goes back to the
  // object step.
  void LoadListView(int groupId, LoadType type);
  // A component cell tapped: it becomes the piece to place, in add mode, back in the object step.
  void OnCellClick(OneMapObjectBase* cell);
  // A weapon cell tapped: in the weapon step the shown marker takes or drops the weapon;
  // otherwise the tip asks for a marker first.
  void OnCellWeaponClick(OneMapObjectWeapon* cell);
  // The weapon marker whose slots the weapon cells show.
  rt::Ref<MapObjectWeaponSpawnPoint> shown;

  // In the weapon step: a different live marker becomes the shown one (the old one's slots
  // compacted first); each weapon cell's badge shows the slot its weapon takes there.
  void Sync(MapObjectWeaponSpawnPoint* marker);
};

class UIPanelMapEditorOperation : public MapEditorPanel<UIPanelMapEditorOperation> {
 public:
  static constexpr const char* kPanelName = "UIPanelMapEditorOperation";
  // The transform the handles work on.
  rt::Ref<rt::Transform> target;

  void InitData(rt::Transform* t) { target = t; }
};

// The layer panel: the list of the editor's layers.
class UIPanelMapEditorMapLayer : public MapEditorPanel<UIPanelMapEditorMapLayer> {
 public:
  static constexpr const char* kPanelName = "UIPanelMapEditorMapLayer";
  // One row per layer slot in use, in slot order: its label by band ("背景层" + n, "地形层" +
  // (n - 20), "前景层" + (n - 40)) and whether it shows.
  struct Row {
    int index = 0;
    std::string label;
    bool visible = true;
  };
  std::vector<Row> rows;

  // Redraws the rows from the editor's layers.
  void Refresh();
};
