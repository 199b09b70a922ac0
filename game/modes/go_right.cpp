/*
 * Settles in Start which of two ways moves the character, one forced stick input or a call per
 * frame; OnDestroy compares with the local character again, so a character that is not local
 * leaves the stick alone.
 */
#include "game/modes/go_right.h"

#include "characters/body/player_root_script.h"
#include "characters/controls/joy_stick.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/type_registry.h"

RT_TYPE(GoRight, rt::ScriptBehaviour) {}

void GoRight::Start() {
  controller = GetComponent<PlayerRootScript>();
  if (controller && controller.get() == PlayerRootScript::self())
    if (JoyStick* stick = JoyStick::ins()) stick->ForceMoveX(1);
}

void GoRight::Update() {
  PlayerRootScript* c = controller.get();
  if (c && c != PlayerRootScript::self()) c->Right();
}

void GoRight::OnDestroy() {
  if (controller && controller.get() == PlayerRootScript::self())
    if (JoyStick* stick = JoyStick::ins()) stick->StopForceX();
}
