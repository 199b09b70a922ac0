#pragma once
// Shared harness: a headless engine on a manual clock, and a recorder of callbacks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/engine/rt_engine.h"

namespace enginetest {

inline std::vector<std::string>& Events() {
  static std::vector<std::string> e;
  return e;
}
inline void Record(const std::string& s) { Events().push_back(s); }

// Records every callback but the physics step as "<object>.<Callback>".
class Recorder : public rt::ScriptBehaviour {
 public:
  void Awake() override { Record(name() + ".Awake"); }
  void OnEnable() override { Record(name() + ".OnEnable"); }
  void Start() override { Record(name() + ".Start"); }
  void Update() override { Record(name() + ".Update"); }
  void LateUpdate() override { Record(name() + ".LateUpdate"); }
  void OnDisable() override { Record(name() + ".OnDisable"); }
  void OnDestroy() override { Record(name() + ".OnDestroy"); }
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Events().clear();
    rt::Time::SetClock(&clock);
    rt::Engine::Init();
  }
  void TearDown() override {
    rt::Statics::ResetAll();
    rt::Time::SetClock(nullptr);
  }
  void Frames(int n, double dt = 1.0 / 60.0) { rt::Engine::Run(n, dt); }
  // Events since the last call.
  std::vector<std::string> Take() {
    auto e = Events();
    Events().clear();
    return e;
  }
  // Counts the error-like log entries while alive.
  struct ErrorCounter {
    int errors = 0;
    int token;
    ErrorCounter() {
      token = rt::LogEvents::AddThreaded([this](const std::string&, const std::string&, rt::LogType t) {
        if (t != rt::LogType::Log && t != rt::LogType::Warning) ++errors;
      });
    }
    ~ErrorCounter() { rt::LogEvents::Remove(token); }
  };

  rt::ManualClock clock;
};

}  // namespace enginetest
