#pragma once
// Test component of the recency list: runs its self-test once at start.
#include "foundation/containers/lru.h"
#include "runtime/engine/component.h"

class LRUTesy : public rt::ScriptBehaviour {
 public:
  void Start() override { Base::LRU<int>::AutoTest(); }
};
