#include "account/bridge/et_gate_bridge_mono.h"

#include "net/battle/et_gate_bridge.h"
#include "runtime/engine/type_registry.h"

void ETGateBridgeMono::Start() {
  ETGateBridge::OnStart();
  started_ = true;
}

void ETGateBridgeMono::OnDestroy() {
  // What the start registered goes; a component destroyed before its first frame has nothing.
  if (started_) ETGateBridge::OnEnd();
}

void ETGateBridgeMono::OnApplicationFocus(bool focused) { ETGateBridge::OnApplicationFocusChange(focused); }

RT_TYPE(ETGateBridgeMono, rt::ScriptBehaviour) {}
