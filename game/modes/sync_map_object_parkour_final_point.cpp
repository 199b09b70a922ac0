/*
 * Keeps one registered finish per level and feeds two consumers: trigger contacts go to the race
 * manager, and the race HUD is told to read the finish position again once the point starts.
 * OnAwake registers the point before OnStart calls the HUD, which looks the point up through the
 * same instance.
 */
#include "game/modes/sync_map_object_parkour_final_point.h"

#include "game/modes/parkour_game_mgr.h"
#include "game/modes/ui_parkour_mode.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/rigidbody.h"

struct ParkourFinalPointReset {
  static void Run() { SyncMapObjectParkourFinalPoint::ins_.reset(); }
};
RT_STATIC_RESET(SyncMapObjectParkourFinalPoint, { ParkourFinalPointReset::Run(); });

RT_TYPE(SyncMapObjectParkourFinalPoint, SyncableMapObject) {}

void SyncMapObjectParkourFinalPoint::OnAwake() {
  mSyncMapObjectType = int32_t(SyncMapObjectType::Cmd);
  // The newest finish of a level wins.
  if (SyncMapObjectParkourFinalPoint* old = ins_.get(); old && old != this) rt::Object::Destroy(old);
  ins_ = this;
  rigs.clear();
  for (rt::Rigidbody* rb : gameObject()->GetComponentsInChildren<rt::Rigidbody>(true)) rigs.emplace_back(rb);
}

void SyncMapObjectParkourFinalPoint::OnStart() {
  if (UIParkourMode* hud = UIParkourMode::ins()) hud->ResetFinal();
}

void SyncMapObjectParkourFinalPoint::OnTriggerEnter(rt::Collider* other) {
  if (ParkourGameMgr* race = ParkourGameMgr::ins()) race->ReachFinalPoint(other);
}

void SyncMapObjectParkourFinalPoint::OnDestroy() {
  // A replaced point can be destroyed after its successor registered; the test keeps it from
  // clearing the successor.
  if (ins_.get() == this) ins_.reset();
}
