/*
 * Ends a battle whose character physics went invalid: SetIsErrorPhysicsCharacter stores the code
 * and runs the check, which disconnects and then passes the code to a script function, or loads
 * the login scene when there is no Lua state.
 */
#include "game/core/global_error.h"

#include "net/battle/battle_server.h"
#include "runtime/engine/scene.h"
#include "runtime/engine/statics.h"
#include "runtime/lua/lua_state.h"
#include "ui/lua/lua_mgr.h"

namespace {
RT_STATIC_RESET(GlobalError, {
  GlobalError::_ErrorCodePhysicsNow = GlobalError::ErrorCode::None;
  GlobalError::_IsErrorPhysicsCharacter = false;
  GlobalError::_HasCheckIsErrorPhysicsCharacter = false;
});
}  // namespace

void GlobalError::SetIsErrorPhysicsCharacter(bool IsError, ErrorCode error_code) {
  if (!IsError) {
    _ErrorCodePhysicsNow = ErrorCode::None;
    _IsErrorPhysicsCharacter = false;
    _HasCheckIsErrorPhysicsCharacter = false;
    return;
  }
  _ErrorCodePhysicsNow = error_code;
  _IsErrorPhysicsCharacter = true;
  CheckIsErrorPhysicsCharacter();
}

void GlobalError::CheckIsErrorPhysicsCharacter() {
  if (_HasCheckIsErrorPhysicsCharacter) return;
  // Set before the disconnect, so a repeated call returns at once. A later error still replaces
  // the stored code, but nothing handles it until a call with false clears the latch.
  _HasCheckIsErrorPhysicsCharacter = true;
  BattleServer::TryDisconnected(true);
  LuaMgr* host = LuaMgr::ins();
  if (host && host->state()) {
    auto fn = host->state()->GetFunction("GLOBAL_ERROR_PHYSICS_CHARACTER", false);
    if (fn.valid()) fn.Call(int32_t(_ErrorCodePhysicsNow));
    return;
  }
  rt::SceneManager::LoadScene("GameLogin");
}
