#include "editor/core/one_map_object.h"

#include <string>

#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/ui/canvas.h"

void OneMapObjectWeapon::OnAwake() {
  rt::Transform* parent = transform()->parent();
  rt::Transform* badge = parent ? parent->Find("num") : nullptr;
  obj_num = badge ? badge->gameObject() : nullptr;
  rt::Transform* label = badge ? badge->Find("Text") : nullptr;
  txt_num = label ? label->gameObject()->GetComponent<rt::Text>() : nullptr;
  if (obj_num) obj_num->SetActive(false);
}

void OneMapObjectWeapon::SetNumber(int num) {
  if (!obj_num || !txt_num) return;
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
RT_TYPE(OneMapObjectWeapon, OneMapObjectBase) { t.Method("SetNumber", &OneMapObjectWeapon::SetNumber); }
