#pragma once
// The editor's bottom palette: a row of cells, one per piece of the chosen component group, or
// one per weapon of the theme while weapon spawn points are edited (each weapon cell's badge shows
// the slot its weapon takes on the point being set).
#include <vector>

#include "editor/core/map_editor_mgr.h"
#include "editor_panels/panels/map_editor_ui_mgr.h"
#include "runtime/engine/object.h"

namespace rt {
class Text;
}
class MapObjectWeaponSpawnPoint;
class OneMapObjectBase;
class OneMapObjectWeapon;

class UIPanelMapEditorDown : public MapEditorPanel<UIPanelMapEditorDown> {
 public:
  static constexpr const char* kPanelName = "UIPanelMapEditorDown";
  // Width of one cell and the list's margin.
  static constexpr float kCellWidth = 95;
  static constexpr float kMargin = 20;

  // The frame on the chosen piece's cell ("img_selected").
  rt::Ref<rt::GameObject> img_selected;
  // The list's content ("ListUp/Viewport/ListContent"); the cells are its children.
  rt::Ref<rt::GameObject> _obj_content;
  // The group listed last; the editing steps list it again.
  int _group_id = 1;
  // Shown while the list is empty.
  rt::Ref<rt::Text> Text_none;
  // The cells, in list order.
  std::vector<rt::Ref<rt::GameObject>> _child;
  // The weapon spawn point whose weapons are being set.
  rt::Ref<MapObjectWeaponSpawnPoint> currentWeapon;

  void Awake() override;

  // Rebuilds the list: the group's pieces (MapObject, SpawPoint) or the theme's weapons (Weapon).
  // Listing pieces of a group that has any goes back to the object step.
  void LoadListView(int group_id, LoadType type);
  void LoadListViewByType(LoadType type) { LoadListView(_group_id, type); }
  // The content `num_of_one` cells wide.
  void ResizeContent(int num_of_one);
  // Destroys every cell (at the end of the frame).
  void Clear();
  // A piece cell tapped: it becomes the piece the pen places, in the object step, with the pen.
  void OnCellClick(OneMapObjectBase* who);
  // A weapon cell tapped: in the weapon step the point being set takes or drops the weapon;
  // otherwise the tip asks for a point first.
  void OnCellWeaponClick(OneMapObjectWeapon* who);
  // In the weapon step, another point pressed: the previous one compacted, the badges follow
  // the new one's slots.
  void Sync(MapObjectWeaponSpawnPoint* who);

 private:
  rt::GameObject* AddCell(const char* templateName);
  void Frame(rt::GameObject* cell);
};
