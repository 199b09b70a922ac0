#pragma once
// The editor's bottom palette: the pieces of a component group, or the theme's weapons while
// weapon spawn points are edited.
#include <vector>

#include "editor/core/map_editor_mgr.h"
#include "editor_panels/panels/map_editor_ui_mgr.h"
#include "runtime/engine/object.h"

class MapObjectWeaponSpawnPoint;
class OneMapObjectBase;
class OneMapObjectWeapon;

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
