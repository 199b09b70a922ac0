/*
 * Runs the bot brain on the user's own fighter while borrowing the joystick only for the length of
 * each think. DriveLocalFighter is meant to be called repeatedly: one call attaches the brain,
 * later ones switch it on.
 */
#include "apps/client/local_brain.h"

#include "characters/body/player_root_script.h"
#include "characters/controls/joy_stick.h"
#include "game/core/game_mgr.h"
#include "net/battle/battle_server.h"
#include "net/battle/multi_player_mgr.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/type_registry.h"

RT_TYPE(LocalFighterBrain, SimpleAI2) {}

void LocalFighterBrain::Update() {
  JoyStick* stick = JoyStick::ins();
  if (!stick) return SimpleAI2::Update();
  // Both values are read before the override below replaces them; a forced stick at -0.4 gets -0.4
  // back, an unforced one is released.
  const bool forced = stick->isForceMoveX;
  const float x = stick->forceStickX;
  // How hard a move pushes counts, not which way the stick leans: the brain's moves choose that.
  stick->ForceMoveX(1);
  SimpleAI2::Update();
  if (forced)
    stick->ForceMoveX(x);
  else
    stick->StopForceX();
}

void LocalFighterBrain::DriveLocalFighter() {
  MultiPlayerMgr* room = MultiPlayerMgr::ins();
  rt::GameObject* local = room ? room->LocalPlayer.get() : nullptr;
  if (!local) return;
  if (auto* brain = local->GetComponent<LocalFighterBrain>()) {
    // Once on, runAI stays on; a host's brain is not switched on here.
    brain->runAI = brain->runAI || (!BattleServer::IsHost() && GameMgr::ins() && GameMgr::ins()->GameHasStartForMap());
    return;
  }
  if (auto* p = local->GetComponent<PlayerRootScript>()) {
    local->AddComponent<LocalFighterBrain>()->Initialize(p);
    // Only the brain is a bot's.
    p->IsAI = false;
  }
}
