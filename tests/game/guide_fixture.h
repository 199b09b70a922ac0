#pragma once
// Helpers of the tutorial tests: the error lines written meanwhile, and level objects whose
// fields are set before their creation callback.
#include <algorithm>
#include <string>
#include <vector>

#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/transform.h"
#include "tests/support/log_capture.h"

namespace guidetest {

using Logs = testsupport::LogCapture;

// A component whose fields are set before its creation callback, as a level's are.
template <class C, class F>
C* Placed(const char* name, F init, rt::Vector3 at = {}) {
  auto* go = rt::GameObject::Create(name);
  go->SetActive(false);
  go->transform()->SetPosition(at);
  C* c = go->AddComponent<C>();
  init(c);
  go->SetActive(true);
  return c;
}

}  // namespace guidetest
