#pragma once
// Test component of the byte pool: at start it asks the pool for its status and self-test.
#include "foundation/pools/memory_pool.h"
#include "runtime/engine/component.h"

class MemoryPoolTest : public rt::ScriptBehaviour {
 public:
  void Start() override {
    Base::MemoryPool::PrintStatus();
    Base::MemoryPool::AutoTest();
  }
};
