#include "characters/combat/player_defence.h"

#include "characters/body/player_root_script.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"

void PlayerDefence::Awake() { controller = GetComponent<PlayerRootScript>(); }

void PlayerDefence::SetUsed() {
  if (!PlayerRootScript::IsSelf(controller.get())) return;
  if (isDefence || timeForUsed < 3) return;
  DoBlockStart();
}

void PlayerDefence::DoBlockStart() {
  if (isDefence || timeForUsed < 3) return;
  timeForUsed = 0;
  timeForLastDefenceRun = 0;
  isDefence = true;
  hp = config_hp;
  blockLeftTime = config_time;
}

void PlayerDefence::Update() {
  if (!isDefence) return;
  blockLeftTime -= rt::Time::deltaTime();
  if (blockLeftTime < 0) Over();
}

void PlayerDefence::Over() {
  if (!isDefence) return;
  isDefence = false;
}
