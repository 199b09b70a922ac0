#pragma once
// The black hole left by a black-hole bullet. Weapons that appear while it lives register their
// bodies with it, so its pull reaches them too.
#include <vector>

#include "runtime/engine/component.h"

namespace rt {
class Rigidbody;
}

class DarkCricleObject : public rt::MonoBehaviour {
 public:
  // The current black hole (the last one started), or null.
  static DarkCricleObject* ins() { return ins_.get(); }

  void Start() override { ins_ = this; }
  void OnDestroy() override {
    if (ins_.get() == this) ins_.reset();
  }

  // Lists a weapon's body once; null is ignored.
  void AddWeaponRigidbody(rt::Rigidbody* newWeapon);

  // Weapon bodies registered after the black hole started.
  std::vector<rt::Ref<rt::Rigidbody>> _list;

 private:
  static inline rt::Ref<DarkCricleObject> ins_;
  friend struct DarkCricleObjectReset;
};
