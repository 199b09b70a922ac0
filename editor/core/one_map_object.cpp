/*
 * Fills palette cells with their pictures and passes taps on to the open palette panel. Each
 * InitData here stores the id, asks the map loader for a texture and hands it to the shared
 * ShowImage; they differ in which loader call they make. A weapon cell also looks up a number
 * badge beside itself on waking, and SetNumber relies on that lookup.
 */
#include "editor/core/one_map_object.h"

#include <string>

#include "app/resources/map_loader.h"
#include "editor/core/map_editor_config.h"
#include "editor_panels/panels/ui_panel_map_editor.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/render/sprite.h"
#include "runtime/render/texture.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/widgets.h"

bool OneMapObjectBase::ShowImage(rt::GameObject* cell, rt::Texture2D* tex) {
  auto* image = cell ? cell->GetComponent<rt::Image>() : nullptr;
  if (!tex || !image) return false;
  image->SetSprite(rt::Sprite::Create(tex, rt::Rect(0, 0, float(tex->width()), float(tex->height())), {0.5f, 0.5f}));
  return true;
}

bool OneMapObjectBase::InitData(int newId) {
  // The id is stored before the load, so a cell keeps its new id even when no picture is found and
  // the result is false.
  id = newId;
  MapLoader* loader = MapLoader::ins();
  return ShowImage(gameObject(), loader ? loader->LoadEdotorImageById(newId) : nullptr);
}

void OneMapObject::Start() {
  auto* button = GetComponent<rt::Button>();
  if (!button) return;
  // The listener holds a Ref, not a bare this, so a tap that arrives after the cell is gone finds
  // null and does nothing.
  rt::Ref<OneMapObject> self(this);
  clickToken_ = button->onClick().AddListener([self] {
    if (auto* down = MapEditorUIMgr::GetPanel<UIPanelMapEditorDown>())
      if (OneMapObject* cell = self.get()) down->OnCellClick(cell);
  });
}

bool OneMapObjectWeapon::InitData(int newId) {
  id = newId;
  MapLoader* loader = MapLoader::ins();
  return ShowImage(gameObject(), loader ? loader->LoadEdotorImageWeaponV1(std::to_string(newId)) : nullptr);
}

bool MapObjectLevelTwo::InitData(int newId) {
  id = newId;
  MapLoader* loader = MapLoader::ins();
  // This class does not derive from OneMapObjectBase, hence the static call. The theme is read
  // now; changing it later leaves the picture as it is until InitData runs again.
  return OneMapObjectBase::ShowImage(
      gameObject(),
      loader ? loader->LoadEdotorImageV1(MapEditorConfig::CurrentSelectTheme, std::to_string(newId)) : nullptr);
}

void OneMapObjectWeapon::OnAwake() {
  if (auto* button = GetComponent<rt::Button>()) {
    rt::Ref<OneMapObjectWeapon> self(this);
    button->onClick().AddListener([self] {
      if (auto* down = MapEditorUIMgr::GetPanel<UIPanelMapEditorDown>())
        if (OneMapObjectWeapon* cell = self.get()) down->OnCellWeaponClick(cell);
    });
  }
  // The badge is a sibling of the cell, so the search starts at the parent. Any missing link
  // leaves the later references null, which SetNumber checks.
  rt::Transform* parent = transform()->parent();
  rt::Transform* badge = parent ? parent->Find("num") : nullptr;
  obj_num = badge ? badge->gameObject() : nullptr;
  rt::Transform* label = badge ? badge->Find("Text") : nullptr;
  txt_num = label ? label->gameObject()->GetComponent<rt::Text>() : nullptr;
  if (obj_num) obj_num->SetActive(false);
}

void OneMapObjectWeapon::SetNumber(int num) {
  if (!obj_num || !txt_num) return;
  // For example, 3 shows the badge with "3", while 0 hides it and leaves the old text in place.
  if (num <= 0) {
    obj_num->SetActive(false);
    return;
  }
  obj_num->SetActive(true);
  txt_num->SetText(std::to_string(num));
}

RT_TYPE(OneMapObjectBase, rt::ScriptBehaviour) {
  t.Field("id", &OneMapObjectBase::id);
  t.Method("InitData111", &OneMapObjectBase::InitData111);
}
RT_TYPE(OneMapObject, OneMapObjectBase) {}
RT_TYPE(OneMapObjectWeapon, OneMapObjectBase) { t.Method("SetNumber", &OneMapObjectWeapon::SetNumber); }
RT_TYPE(MapObjectLevelTwo, rt::ScriptBehaviour) { t.Field("id", &MapObjectLevelTwo::id); }
