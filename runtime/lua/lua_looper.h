#pragma once
// The per-frame looper: raises the scripts' beats and releases dropped references.
//
// Each frame it calls the global "UpdateBeat"(deltaTime, unscaledDeltaTime); after the frame
// "LateUpdateBeat"() and then releases the references the host dropped; each fixed step
// "FixedUpdateBeat"(fixedDeltaTime). A beat is any callable global (a function or a table with
// __call, which then receives itself first); a missing one is skipped, an error is logged.
#include <memory>

#include "runtime/engine/component.h"
#include "runtime/lua/lua_ref.h"

namespace rt::lua {

class LuaState;

class LuaLooper : public ScriptBehaviour {
 public:
  // The looper holds the state weakly: once the state is closed it does nothing.
  void SetState(LuaState* state);
  void FixedUpdate() override;
  void Update() override;
  void LateUpdate() override;

 private:
  std::shared_ptr<detail::StateCore> core_;
};

}  // namespace rt::lua
