#pragma once
// The UI manager component. Its per-frame step ticks the shared timeout table and nothing else.
#include "runtime/engine/component.h"

class UIMgr : public rt::MonoBehaviour {
 public:
  void Update() override;
};
