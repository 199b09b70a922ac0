#include "game/modes/parkour_game_mgr.h"

#include "foundation/core/events.h"
#include "game/core/game_selector.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "runtime/engine/type_registry.h"

struct ParkourGameMgrReset {
  static void Run() {
    ParkourGameMgr::ins_.reset();
    ParkourGameMgr::OfflineModeEndTime = 120;
  }
};
RT_STATIC_RESET(ParkourGameMgr, { ParkourGameMgrReset::Run(); });

RT_TYPE(ParkourGameMgr, rt::ScriptBehaviour) {
  t.Field("has_process_game_result", &ParkourGameMgr::has_process_game_result);
  t.StaticField("OfflineModeEndTime", &ParkourGameMgr::OfflineModeEndTime);
  t.Field("OfflineTime", &ParkourGameMgr::OfflineTime);
  t.Field("EnableTimeCount", &ParkourGameMgr::EnableTimeCount);
}

void ParkourGameMgr::Awake() {
  ins_ = this;
  GameSelector::map_game_mode = MapGameMode::Parkour;
}

void ParkourGameMgr::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
}

void ParkourGameMgr::SetOfflineEnableTimeCount(bool cancount, int way) {
  EnableTimeCount = cancount;
  if (way != 0) rt::Time::SetTimeScale(cancount ? 1.0f : 0.0f);
}

rt::Routine ParkourGameMgr::ShowUIWhenPlayerDeath() {
  co_await rt::WaitForSeconds{2};
  // A manager replaced or torn down meanwhile stays quiet.
  if (ins_.get() == this) Base::Events::ins()->FireLua("ParkourGameMgr", "StoryModePlayerDeath");
}
