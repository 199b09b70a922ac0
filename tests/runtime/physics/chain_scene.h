/*
 * Builds jointed chains of rigid bodies and turns floats into integer bit patterns, so two runs
 * can be compared exactly instead of within a tolerance. A test steps the bodies that Chain
 * returns, then passes their poses and velocities to PushBits.
 */
#pragma once
// Scenes shared by the solver tests: fighter-like jointed chains and raw-bit recording.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/engine/rt_engine.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/joint.h"
#include "runtime/physics/rigidbody.h"
#include "tests/runtime/physics/physics_fixture.h"

namespace physicstest {

inline void PushBits(std::vector<uint32_t>& out, std::initializer_list<float> fs) {
  for (float f : fs) {
    uint32_t u;
    // Copying the bytes keeps differences that float equality hides, such as 0 against -0.
    std::memcpy(&u, &f, 4);
    out.push_back(u);
  }
}

// A chain of links held by 6-DoF joints with locked linear axes, angular limits and drives, like a
// fighter's limbs.
inline std::vector<rt::Rigidbody*> Chain(const std::string& name, rt::Vector3 base, int links, float tilt) {
  std::vector<rt::Rigidbody*> out;
  rt::Rigidbody* prev = nullptr;
  for (int i = 0; i < links; ++i) {
    auto* go = rt::GameObject::Create(name + "." + std::to_string(i));
    go->transform()->SetPosition(base + rt::Vector3{0, 0.85f * i, 0.12f * i});
    // Both angles grow along the chain: with tilt 14, link 5 starts at x 70, y 35.
    go->transform()->SetRotation(rt::Quaternion::Euler(tilt * i, 7.f * i, 0));
    if (i % 2)
      go->AddComponent<rt::CapsuleCollider>()->SetHeight(0.8f);
    else
      go->AddComponent<rt::BoxCollider>()->SetSize({0.4f, 0.8f, 0.3f});
    auto* rb = go->AddComponent<rt::Rigidbody>();
    rb->SetMass(1 + 0.25f * i);
    // The joint sits on the later link and connects back to the previous one, so link 0 has none
    // and n links give n - 1 joints.
    if (prev) {
      auto* j = PhysicsTest::LockedLinearJoint(go, prev, {0, -0.42f, 0});
      j->SetAngularXMotion(rt::ConfigurableJointMotion::Limited);
      j->SetLowAngularXLimit({-40});
      j->SetHighAngularXLimit({60});
      j->SetAngularYMotion(rt::ConfigurableJointMotion::Limited);
      j->SetAngularYLimit({25});
      j->SetAngularZMotion(rt::ConfigurableJointMotion::Limited);
      j->SetAngularZLimit({15});
      j->SetAngularXDrive({40, 2, 200});
      j->SetAngularYZDrive({30, 1.5f, 200});
      // The x target cycles 10, 20, 0 from link 1 on, so neighbouring drives pull towards
      // different poses.
      j->SetTargetRotation(rt::Quaternion::Euler(10.f * float(i % 3), 0, 5));
    }
    out.push_back(rb);
    prev = rb;
  }
  return out;
}

}  // namespace physicstest
