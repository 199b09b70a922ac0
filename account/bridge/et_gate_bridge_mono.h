#pragma once
// Forwards three engine moments to the gateway bridge: its first frame (the bridge's start), its
// destruction (the bridge's end) and application focus changes. The battle pushes are handled
// only while it exists.
#include "runtime/engine/component.h"

class ETGateBridgeMono : public rt::ScriptBehaviour {
 public:
  void Start() override;
  void OnDestroy() override;
  void OnApplicationFocus(bool focused) override;

 private:
  bool started_ = false;
};
