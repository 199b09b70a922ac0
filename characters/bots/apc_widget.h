#pragma once
// A tutorial NPC whose state machine lives in the scripts: the widget steers its character for
// the script machine and hands the machine its dispose step when it is switched off.
#include <string>

#include "runtime/engine/component.h"
#include "runtime/lua/lua_ref.h"

class PlayerRootScript;

class APCWidget : public rt::ScriptBehaviour {
 public:
  void Start() override;
  // Calls the machine's "Dispose" with the machine itself and drops it; nothing without one.
  void OnDisable() override;
  void MoveLeft();
  void MoveRight();

  int aiID = 1;
  // The script module of a script-side machine.
  std::string mAPCHelperLuaTableFileName = "Battle.AI.FSM.APC.APCHelper";
  // The script table of the machine; the scripts that build it set it here.
  rt::lua::LuaTable mAPCFSMSystemLuaTable;
  rt::Ref<PlayerRootScript> mController;
};
