/*
 * Builds a chain by giving bodies a joint to their predecessor in the order the child search
 * returns them. It can then lift the first child for a moment, which Update undoes in a later
 * frame. Clients that are not the host leave Start at once, so their Update has nothing to undo.
 */
#include "maps/objects/attach_configurable_joint.h"

#include <algorithm>
#include <limits>

#include "net/battle/battle_server.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/joint.h"
#include "runtime/physics/rigidbody.h"

RT_TYPE(AttachConfigurableJoint, rt::ScriptBehaviour) {
  t.Field("startIndex", &AttachConfigurableJoint::startIndex);
  t.Field("length", &AttachConfigurableJoint::length);
  t.Field("motion", &AttachConfigurableJoint::motion);
  t.Field("mode", &AttachConfigurableJoint::mode);
  t.Field("isAutomatic", &AttachConfigurableJoint::isAutomatic);
}

void AttachConfigurableJoint::Start() {
  if (!BattleServer::IsHost()) return;
  const std::vector<rt::Rigidbody*> bodies = GetComponentsInChildren<rt::Rigidbody>();
  const int count = int(bodies.size());
  // A length beyond the bodies there are links what there is.
  const int end = length < 0 ? count : std::min(length, count);
  const rt::ConfigurableJointMotion m = motion;
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  // Body 0 has no predecessor, so the loop starts at 1 or later. `length` counts from the first
  // body, not from `startIndex`: with 5 bodies, startIndex 2 and length 4, bodies 2 and 3 are
  // linked to 1 and 2.
  for (int i = std::max(startIndex, 1); i < end; ++i) {
    auto* joint = bodies[size_t(i)]->gameObject()->AddComponent<rt::ConfigurableJoint>();
    joint->SetXMotion(m);
    joint->SetYMotion(m);
    joint->SetZMotion(m);
    joint->SetAngularXMotion(m);
    joint->SetAngularYMotion(m);
    joint->SetAngularZMotion(m);
    joint->SetBreakForce(kInfinity);
    joint->SetBreakTorque(kInfinity);
    joint->SetConnectedBody(bodies[size_t(i - 1)]);
    mConfigurableJoints.push_back(joint);
  }
  if (isAutomatic && transform()->childCount() > 0) {
    rt::Transform* first = transform()->GetChild(0);
    nudged_ = first;
    nudgedFrom_ = first->position();
    // The frame is remembered so that an Update in this same frame does not take the lift back too
    // early.
    nudgeFrame_ = rt::Time::frameCount();
    first->SetPosition(nudgedFrom_ + rt::Vector3(0, 0.1f, 0));
  }
}

void AttachConfigurableJoint::Update() {
  if (nudgeFrame_ < 0 || rt::Time::frameCount() <= nudgeFrame_) return;
  nudgeFrame_ = -1;
  if (rt::Transform* t = nudged_.get()) t->SetPosition(nudgedFrom_);
}
