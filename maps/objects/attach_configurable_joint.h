#pragma once
// A rig: links the chain of bodies under it with configurable joints at start (each to the
// previous one), on the host or offline only; the host's physics moves the rig for the others.
#include <cstdint>
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/vector.h"

class AttachConfigurableJoint : public rt::ScriptBehaviour {
 public:
  // The first body that gets a joint (to the body before it).
  int32_t startIndex = 1;
  // Bodies taken; -1 all.
  int32_t length = -1;
  // The motion of all six axes (locked by default).
  rt::ConfigurableJointMotion motion{};
  // Joint projection mode, 1 position and rotation (our joints solve without projection).
  int32_t mode = 1;
  // Nudge the first child up by 0.1 for one frame to wake the chain.
  bool isAutomatic = false;
  std::vector<rt::Ref<rt::ConfigurableJoint>> mConfigurableJoints;

  void Start() override;
  void Update() override;

 private:
  rt::Ref<rt::Transform> nudged_;
  rt::Vector3 nudgedFrom_;
  int nudgeFrame_ = -1;
};
