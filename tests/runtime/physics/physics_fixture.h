#pragma once
// Harness for physics tests: a headless engine on a manual clock and builders for bodies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/engine/rt_engine.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/joint.h"
#include "runtime/physics/physics.h"
#include "runtime/physics/rigidbody.h"

namespace physicstest {

class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt::Statics::ResetAll();
    rt::Time::SetClock(&clock);
    rt::Engine::Init();
  }
  void TearDown() override {
    rt::Statics::ResetAll();
    rt::Time::SetClock(nullptr);
  }
  // Runs `n` fixed steps of 0.02 s (one frame each).
  void Steps(int n) { rt::Engine::Run(n, 0.02); }

 public:
  static rt::GameObject* Box(const std::string& name, rt::Vector3 pos, rt::Vector3 size, bool body, float mass = 1) {
    auto* go = rt::GameObject::Create(name);
    go->transform()->SetPosition(pos);
    go->AddComponent<rt::BoxCollider>()->SetSize(size);
    if (body) go->AddComponent<rt::Rigidbody>()->SetMass(mass);
    return go;
  }
  static rt::GameObject* Ground() { return Box("Ground", {0, -0.5f, 0}, {20, 1, 20}, false); }
  // A configurable joint on `go` to `connected` at `anchor` with its linear axes locked: a ball
  // joint whose angular axes the caller sets up.
  static rt::ConfigurableJoint* LockedLinearJoint(rt::GameObject* go, rt::Rigidbody* connected, rt::Vector3 anchor) {
    auto* j = go->AddComponent<rt::ConfigurableJoint>();
    j->SetConnectedBody(connected);
    j->SetAnchor(anchor);
    j->SetXMotion(rt::ConfigurableJointMotion::Locked);
    j->SetYMotion(rt::ConfigurableJointMotion::Locked);
    j->SetZMotion(rt::ConfigurableJointMotion::Locked);
    return j;
  }
  // Six boxes and capsules stacked up from `base`, each jointed to the one below with limited
  // swing and twist.
  static std::vector<rt::Rigidbody*> JointedChain(rt::Vector3 base) {
    using namespace rt;
    std::vector<Rigidbody*> bodies;
    Rigidbody* prev = nullptr;
    for (int i = 0; i < 6; ++i) {
      auto* go = GameObject::Create("Link" + std::to_string(i));
      go->transform()->SetPosition(base + Vector3{0.1f * i, 0.9f * i, 0.05f * i});
      go->transform()->SetRotation(Quaternion::Euler(10.f * i, 5.f * i, 0));
      if (i % 2)
        go->AddComponent<CapsuleCollider>()->SetHeight(0.8f);
      else
        go->AddComponent<BoxCollider>()->SetSize({0.4f, 0.8f, 0.3f});
      auto* rb = go->AddComponent<Rigidbody>();
      if (prev) {
        auto* j = LockedLinearJoint(go, prev, {0, -0.45f, 0});
        j->SetAngularXMotion(ConfigurableJointMotion::Limited);
        j->SetLowAngularXLimit({-30});
        j->SetHighAngularXLimit({50});
        j->SetAngularYMotion(ConfigurableJointMotion::Limited);
        j->SetAngularYLimit({20});
      }
      bodies.push_back(rb);
      prev = rb;
    }
    return bodies;
  }

 protected:
  rt::ManualClock clock;
};

}  // namespace physicstest
