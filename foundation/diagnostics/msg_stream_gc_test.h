#pragma once
// Developer component: one small allocation at start and every frame.
#include "runtime/engine/component.h"

// A disposable whose Dispose does nothing.
class AAAAA {
 public:
  void Dispose() {}
  static inline int made = 0;  // instances made so far
  AAAAA() { ++made; }
};

class MsgStreamGCTest : public rt::ScriptBehaviour {
 public:
  void Start() override { Once(); }
  void Update() override { Once(); }

 private:
  static void Once() { AAAAA().Dispose(); }
};
