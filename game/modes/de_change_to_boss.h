#pragma once
// Form timers: put on a character's root object, each returns that character from boss form at
// the end of the frame in which it starts, then removes itself.
#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"

class DeChangeToBoss : public rt::ScriptBehaviour {
 public:
  void Start() override;

 private:
  rt::Routine Leave();
};

// The same with the normal leaving (one bar of 100, the boss bar hidden).
class DeChangeToBossNormal : public rt::ScriptBehaviour {
 public:
  void Start() override;

 private:
  rt::Routine Leave();
};
