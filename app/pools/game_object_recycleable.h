#pragma once
// Pooled scene objects: the root component tracks whether the object is handed out, and tells
// the object's recycle-aware components when it is handed out or given back.
#include "runtime/engine/component.h"

// A component that wants to hear when its pooled object is handed out and given back.
class GameObjectRecycleable : public rt::ScriptBehaviour {
 public:
  virtual void OnAlloc() {}
  virtual void OnRecycle() {}
};

class GameObjectRecycleableRoot : public rt::ScriptBehaviour {
 public:
  bool HasCallCycle = true;
  bool HasCallAlloc = false;

  // A wrong state logs "invalid pool object status " + the object's name and changes nothing.
  void OnAlloc();
  void OnRecycle();
  // An object destroyed while handed out is given back first.
  void OnDestroy() override;
};
