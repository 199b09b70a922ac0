/*
 * Lets scripts steer a character left and right through the controller cached at start, and
 * disposes the script-built state machine when the component is disabled.
 */
#include "characters/bots/apc_widget.h"

#include "characters/body/player_root_script.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/type_registry.h"
#include "runtime/lua/lua_stack.h"

RT_TYPE(APCWidget, rt::ScriptBehaviour) {
  t.Field("aiID", &APCWidget::aiID);
  t.Field("mAPCHelperLuaTableFileName", &APCWidget::mAPCHelperLuaTableFileName);
  t.Method("MoveLeft", &APCWidget::MoveLeft);
  t.Method("MoveRight", &APCWidget::MoveRight);
}

void APCWidget::Start() { mController = GetComponent<PlayerRootScript>(); }

// The table is released even when it has no Dispose, so the reference never outlives the disable.
void APCWidget::OnDisable() {
  if (!mAPCFSMSystemLuaTable.valid()) return;
  if (auto dispose = mAPCFSMSystemLuaTable.Get<rt::lua::LuaFunction>("Dispose")) dispose->Call(mAPCFSMSystemLuaTable);
  mAPCFSMSystemLuaTable.Release();
}

void APCWidget::MoveLeft() {
  if (mController) mController->Left();
}

void APCWidget::MoveRight() {
  if (mController) mController->Right();
}
