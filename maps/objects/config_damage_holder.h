#pragma once
// Level pieces that hurt characters on contact. ConfigDamageHolder damages each character a set
// number of times; every client counts its own touches, and only the host's count deals damage.
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"

class PlayerRootScript;

// The base of configurable level components.
class ConfigMapObjectBase : public rt::ScriptBehaviour {
 public:
  bool canDestroy = false;
  bool CanDestroy() const { return canDestroy; }
};

class ConfigDamageHolder : public ConfigMapObjectBase {
 public:
  // One character met, in order of first contact.
  struct Info {
    rt::Ref<PlayerRootScript> target;
    int times = 0;
  };

  void OnCollisionEnter(const rt::Collision& c) override;
  // Touches counted for `p` so far.
  int TimesOf(const PlayerRootScript* p) const;

  int damage = 10;
  // How many times one character can be damaged by this holder.
  int damage_per = 1;
  float time_destroy = 30;
  std::vector<Info> infos;
};
