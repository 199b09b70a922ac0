#pragma once
// Scene markers that remove objects on low-end devices and outside the editor.
#include "foundation/config/dev_config.h"
#include "runtime/engine/game_object.h"

class DestroyWhenUseageTie : public rt::ScriptBehaviour {
 public:
  void Awake() override {
    if (DevConfig::MemoryOrCpuUseageTypeIsTie()) rt::Object::Destroy(gameObject());
  }
};

class DisableIfNotEditor : public rt::ScriptBehaviour {
 public:
  void Awake() override { gameObject()->SetActive(false); }
};
