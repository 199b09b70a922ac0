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
  // Stores the id and shows the component's palette icon; false without one.
  virtual bool InitData(int newId);
  virtual void OnAwake() {}
  virtual void SetBright(bool bright) { (void)bright; }

  // The whole texture as the sprite of the cell's image (centre pivot); false without either.
  static bool ShowImage(rt::GameObject* cell, rt::Texture2D* tex);
};

// A component cell: a tap chooses the piece to place (through the open palette).
class OneMapObject : public OneMapObjectBase {
 public:
  void Start() override;

 private:
  int clickToken_ = 0;
};

class OneMapObjectWeapon : public OneMapObjectBase {
 public:
  rt::Ref<rt::Text> txt_num;
  rt::Ref<rt::GameObject> obj_num;

  // Stores the id and shows the weapon's palette image; false without one.
  bool InitData(int newId) override;
  // Its button's tap goes to the open palette's weapon handler; finds the badge ("num" under
  // the cell's parent, its child "Text") and hides it.
  void OnAwake() override;
  // The badge shows `num` (1..5); 0 or less hides it. Nothing without a badge.
  void SetNumber(int num);
};

// An image cell of the current theme's editor pictures; nothing creates it.
class MapObjectLevelTwo : public rt::ScriptBehaviour {
 public:
  int32_t id = 5;
  bool InitData(int newId);
};
