#pragma once
// The boss hat of a three-against-one level. For now only its registration: the hat that exists
// is `ins`, which the game manager reads to hold the black holes back while a hat lies in the level.
#include "runtime/engine/component.h"

class ChangeToBossTicker : public rt::ScriptBehaviour {
 public:
  // The registered hat, or null.
  static ChangeToBossTicker* ins() { return ins_.get(); }
  static void SetIns(ChangeToBossTicker* hat) { ins_ = hat; }

  void Awake() override;
  void OnDestroy() override;

 private:
  static inline rt::Ref<ChangeToBossTicker> ins_;
  friend struct ChangeToBossTickerReset;
};
