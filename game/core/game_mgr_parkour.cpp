// The game manager's parkour revive: the level's revive points, bringing a dead racer back at its
// checkpoint or the level start, and the five-second shield after each revive.
#include <algorithm>

#include "app/resources/effects_loader.h"
#include "characters/body/player_physics_misc.h"
#include "characters/body/player_root_script.h"
#include "characters/body/skating_widget.h"
#include "characters/body/tags.h"
#include "characters/combat/player_aggress.h"
#include "characters/combat/player_health.h"
#include "characters/combat/player_info.h"
#include "foundation/util/extension.h"
#include "game/core/character_placement.h"
#include "game/core/game_mgr.h"
#include "game/core/game_sharing_data.h"
#include "game/core/global_error.h"
#include "game/core/revive_shield.h"
#include "game/modes/parkour_game_mgr.h"
#include "game/modes/sync_map_object_parkour_revive_point.h"
#include "maps/level/scene_level_info.h"
#include "net/battle/battle_server.h"
#include "net/battle/syncable_player.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/rigidbody.h"
#include "game/modes/ui_parkour_mode.h"

namespace {

using namespace CharacterPlacement;

// Brings a racer back onto the track, either at the revive point it last recorded or at the
// level's first start point. A timed revive and a new game both end in ReviveParkourCharacter,
// which restores health and state, freezes the bodies, moves the hip, releases the bodies and then
// starts the shield. The revive points are held in a shared list of references, from which dead
// entries are swept on removal and lookup. The timed path checks its preconditions before it
// changes anything.
constexpr float kRevivePointLift = 1.8f;
// Applies to a start-point revive only: a start at y 3 puts the effect at 1.8, while a revive
// point uses its own height.
constexpr float kStartEffectDrop = 1.2f;
constexpr float kEffectPlaneX = -11;
constexpr float kReviveEffectLife = 1;

// The first start point of the newest level; false when it has none.
bool FirstStartPoint(const SceneLevelInfo* level, rt::Vector3& out) {
  // On false, `out` is left untouched, so callers must test the result before using the position.
  if (!level || level->playerInitedPos.empty()) return false;
  rt::Transform* first = level->playerInitedPos[0].get();
  if (!first) return false;
  out = first->position();
  return true;
}

// False without a parkour manager too, so a countdown that ends after the result was processed
// revives nobody.
bool RaceStillRuns() {
  ParkourGameMgr* race = ParkourGameMgr::ins();
  return race && !race->_has_process_game_result;
}

}  // namespace

// Insertion order matters if two points share an id, because the lookup returns the first match.
void GameMgr::ParkourAddRevivePoint(SyncMapObjectParkourRevivePoint* point) {
  _parkour_revive_points.emplace_back(point);
}

// Sweeps dead references in the same pass; a null argument returns before the sweep.
void GameMgr::ParkourRemoveRevivePoint(SyncMapObjectParkourRevivePoint* point) {
  if (!point) return;
  std::erase_if(_parkour_revive_points,
                [point](const rt::Ref<SyncMapObjectParkourRevivePoint>& r) { return !r || r.get() == point; });
}

SyncMapObjectParkourRevivePoint* GameMgr::GetSyncMapObjectParkourRevivePoint(int id) {
  // Sweeping first lets the loop below dereference every entry without a test.
  std::erase_if(_parkour_revive_points, [](const rt::Ref<SyncMapObjectParkourRevivePoint>& r) { return !r; });
  for (const auto& ref : _parkour_revive_points)
    if (ref->id == id) return ref.get();
  return nullptr;
}

void GameMgr::CheckAllPlayer() {
  std::erase_if(characterAllList, [](const rt::Ref<PlayerRootScript>& r) { return !r; });
}

// Shows the countdown only on the racer's own screen and waits in real time, so the game's time
// scale does not stretch it. The character may be gone after the wait; ParkourRevivePlayer checks
// for that.
rt::Routine GameMgr::CoParkourRevivePlayer(rt::Ref<PlayerRootScript> controller) {
  const float wait = float(GameSharingData::ins()->ReviveTime());
  if (UIParkourMode* hud = UIParkourMode::ins(); hud && PlayerRootScript::IsSelf(controller.get()))
    hud->StartCountDown5(int(wait));
  co_await rt::WaitForSecondsRealtime{wait};
  ParkourRevivePlayer(controller.get());
}

void GameMgr::ParkourRevivePlayer(PlayerRootScript* controller) {
  if (!rt::IsAlive(controller)) return;
  rt::Vector3 start;
  // A start point is required even when a revive point will be used, since it is the fallback
  // target.
  if (!FirstStartPoint(topSceneLevelInfo(), start) || !RaceStillRuns()) return;
  if (!controller->health || !controller->info || !controller->syncPlayer || !controller->hip || !controller->aggress)
    return;
  ReviveParkourCharacter(controller, start, true, true);
  if (BattleServer::battlemode == BattleServer::BattleGameMode::StoryMode)
    if (ParkourGameMgr* race = ParkourGameMgr::ins()) race->RechangeCamera();
}

void GameMgr::ReviveParkourCharacter(PlayerRootScript* controller, const rt::Vector3& start, bool usePoint,
                                     bool checkPositions) {
  characterWhoIsNotDeath.emplace_back(controller);
  PlayerInfo* in = controller->info.get();
  if (PlayerHealth* health = controller->health.get()) {
    health->SetHp(100);
    health->fullHp = 100;
    health->timeFromAwake = 0;
  }
  if (in) {
    in->isNotAlive = false;
    in->timeForPlayerDropFromSky = 2;
    // Forgets the checkpoint, so the `>= 0` test below fails and later revives use the start until
    // a new id is set.
    if (!usePoint) in->parkour_revive_point_id = -1;
  }
  if (PlayerPhysicsMisc* physics = controller->physics.get(); physics && physics->move)
    physics->move->rateForAdded = 3000;
  if (SkatingWidget* skating = controller->mSkatingWidget.get()) skating->Reset();
  controller->SetLastTakeDamager(nullptr);
  if (BattleServer::IsNetwork() && controller->syncPlayer) controller->syncPlayer->SetActive(true);
  // Kinematic bodies ignore forces, so physics cannot pull the limbs about while the hip is moved.
  SetBodiesKinematic(controller, true);
  CheckAllPlayer();

  // Racers are placed at x 0 whatever the x of the start or revive point.
  rt::Vector3 target(0, start.y, start.z);
  float effectHeight = start.y - kStartEffectDrop;
  SyncMapObjectParkourRevivePoint* point = nullptr;
  // If one of these conditions fails, or the id has no live point, the start position stays the
  // target.
  if (usePoint && in && in->parkour_revive_point_id >= 0 && GameSharingData::ins()->RevivePointsEnabled())
    point = GetSyncMapObjectParkourRevivePoint(in->parkour_revive_point_id);
  if (point) {
    const rt::Vector3 at = point->transform()->position();
    // A point at y 2 puts the hip at 3.8 and the effect at 2.
    target = rt::Vector3(0, at.y + kRevivePointLift, at.z);
    effectHeight = at.y;
  }
  if (checkPositions && !Extension::IsVaild(target)) {
    GlobalError::SetIsErrorPhysicsCharacter(true, GlobalError::ErrorCode::ErrorCodePhysics_GameMgrParkour);
    return;
  }
  if (!MoveHipTo(controller, target, checkPositions)) {
    GlobalError::SetIsErrorPhysicsCharacter(true, GlobalError::ErrorCode::ErrorCodePhysics_GameMgrParkour);
    return;
  }
  if (PlayerAggress* aggress = controller->aggress.get()) aggress->GiveupArm();
  SetBodiesKinematic(controller, false);
  if (SyncablePlayer* sync = controller->syncPlayer.get()) sync->ResetPosition();
  if (EffectsLoader* effects = EffectsLoader::ins()) {
    if (rt::GameObject* effect = effects->LoadBattle("Effects_revive", nullptr, true)) {
      rt::Vector3 hipNow;
      HipPosition(controller, hipNow);
      // The z comes from the hip after the move, so the effect appears where the body really ended
      // up.
      effect->transform()->SetPosition({kEffectPlaneX, effectHeight, hipNow.z});
      ReviveShield::Expire(effect, kReviveEffectLife);
    }
  }
  ParkourCanDamageFalse(controller);
}

void GameMgr::ParkourCanDamageFalse(PlayerRootScript* controller) {
  if (!rt::IsAlive(controller)) return;
  ReviveShield::AttachEffect(controller);
  StartRoutine(CancleCanDamage(controller));
}

rt::Routine GameMgr::CancleCanDamage(rt::Ref<PlayerRootScript> who) { return ReviveShield::Hold(who); }

void GameMgr::ParkourAllPlayerNewGame() {
  characterWhoIsNotDeath.clear();
  rt::Vector3 start;
  if (!FirstStartPoint(topSceneLevelInfo(), start)) return;
  // Unlike RaceStillRuns, this lets the restart go on without a parkour manager.
  if (ParkourGameMgr* race = ParkourGameMgr::ins(); race && race->_has_process_game_result) return;
  // Iterates over a copy because each revive calls CheckAllPlayer, which erases from
  // characterAllList and would invalidate the loop's iterators.
  const auto everyone = characterAllList;
  for (const auto& ref : everyone)
    if (PlayerRootScript* p = ref.get()) ReviveParkourCharacter(p, start, false, false);
}
