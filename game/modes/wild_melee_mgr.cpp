#include "game/modes/wild_melee_mgr.h"

#include "foundation/core/events.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"

struct WildMeleeMgrReset {
  static void Run() {
    WildMeleeMgr::ins_.reset();
    WildMeleeMgr::BlockDurationTime = 10;
  }
};
RT_STATIC_RESET(WildMeleeMgr, { WildMeleeMgrReset::Run(); });
RT_TYPE(WildMeleeMgr, rt::MonoBehaviour) {
  t.StaticField("BlockDurationTime", &WildMeleeMgr::BlockDurationTime);
  t.Method("SyncGameTime", &WildMeleeMgr::SyncGameTime);
}

void WildMeleeMgr::Awake() { ins_ = this; }

void WildMeleeMgr::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
}

void WildMeleeMgr::SyncGameTime(int elapsed, int left) {
  Base::Events::ins()->FireLua("uib", "WildMelleMode_SyncGameTime", {rt::Variant(elapsed), rt::Variant(left)});
}
