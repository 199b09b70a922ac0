#include "game/modes/change_to_boss_ticker.h"

#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"

struct ChangeToBossTickerReset {
  static void Run() { ChangeToBossTicker::ins_.reset(); }
};
RT_STATIC_RESET(ChangeToBossTicker, { ChangeToBossTickerReset::Run(); });

RT_TYPE(ChangeToBossTicker, rt::ScriptBehaviour) {}

void ChangeToBossTicker::Awake() { ins_ = this; }

void ChangeToBossTicker::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
}
