#include "game/modes/parkour_game_mgr.h"

#include "game/core/game_selector.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"

struct ParkourGameMgrReset {
  static void Run() { ParkourGameMgr::ins_.reset(); }
};
RT_STATIC_RESET(ParkourGameMgr, { ParkourGameMgrReset::Run(); });

RT_TYPE(ParkourGameMgr, rt::MonoBehaviour) { t.Field("has_process_game_result", &ParkourGameMgr::has_process_game_result); }

void ParkourGameMgr::Awake() {
  ins_ = this;
  GameSelector::map_game_mode = MapGameMode::Parkour;
}

void ParkourGameMgr::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
}
