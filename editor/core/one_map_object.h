#pragma once
// Palette cells: a small button standing for one component or one weapon. Weapon cells carry a
// badge beside the button with the slot number the weapon takes on the shown marker.
#include <cstdint>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"

class OneMapObjectBase : public rt::ScriptBehaviour {
 public:
  int32_t id = 5;

  void Awake() override { OnAwake(); }
  // Stores the id only.
  virtual bool InitData111(int newId) {
    id = newId;
    return true;
  }
  virtual void OnAwake() {}
  virtual void SetBright(bool bright) { (void)bright; }
};

class OneMapObjectWeapon : public OneMapObjectBase {
 public:
  rt::Ref<rt::Text> txt_num;
  rt::Ref<rt::GameObject> obj_num;

  // Finds the badge ("num" under the cell's parent, its child "Text") and hides it.
  void OnAwake() override;
  // The badge shows `num` (1..5); 0 or less hides it. Nothing without a badge.
  void SetNumber(int num);
};
