#include "combat/weapons/dark_cricle_object.h"

#include <algorithm>

#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/rigidbody.h"

struct DarkCricleObjectReset {
  static void Run() { DarkCricleObject::ins_.reset(); }
};
RT_STATIC_RESET(DarkCricleObject, { DarkCricleObjectReset::Run(); });

void DarkCricleObject::AddWeaponRigidbody(rt::Rigidbody* newWeapon) {
  if (!newWeapon) return;
  if (std::any_of(_list.begin(), _list.end(), [&](const rt::Ref<rt::Rigidbody>& r) { return r.get() == newWeapon; })) return;
  _list.emplace_back(newWeapon);
}

RT_TYPE(DarkCricleObject, rt::MonoBehaviour) {}
