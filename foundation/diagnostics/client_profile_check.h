#pragma once
// A marker component a click-to-start control calls through Run().
#include "runtime/engine/component.h"

class ClientProfileCheck : public rt::ScriptBehaviour {
 public:
  static ClientProfileCheck* ins() { return ins_.get(); }
  // Does nothing.
  static void Run() {}
  void Awake() override { ins_ = this; }
  void OnDestroy() override {
    if (ins_.get() == this) ins_.reset();
  }

 private:
  static inline rt::Ref<ClientProfileCheck> ins_;
};
