#pragma once
// A timed action: runs for MAX_TIME seconds of scaled frame time, then ends and removes itself.
#include "foundation/core/callbacks.h"
#include "runtime/engine/component.h"

namespace rt {
class GameObject;
}

class Actions : public rt::MonoBehaviour {
 public:
  float current_time = 0;
  float MAX_TIME = 1;
  VoidFuncVoid OnComptele;

  virtual void UpdateMS() {}
  virtual void OnExit() {}
  virtual void OnEnter() {}

  void Start() override { OnEnter(); }
  void Update() override;
  // Destroys every action on the object.
  static void Clear(rt::GameObject* obj);

 private:
  bool ended_ = false;
};

// Calls a callback when its action ends. Made by the scripts.
class CallFunc : public Actions {
 public:
  VoidFuncVoid cb;
  static CallFunc* Create(rt::GameObject* target, float time, VoidFuncVoid cb);
  void OnExit() override {
    if (cb) cb();
  }
};
