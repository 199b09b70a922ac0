/*
 * Small body components that find what they work on at Start. The limb push is passive and waits
 * for a caller to hand Apply a vector, the centre of mass is set once, and the knee pin polls the
 * player's state on each Update.
 */
#include "characters/body/player_physicial_animation.h"

#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "characters/combat/player_info.h"
#include "runtime/engine/game_object.h"
#include "runtime/physics/joint.h"
#include "runtime/physics/rigidbody.h"

void PlayerPhysicialAnimation::Start() {
  // A body assigned beforehand is kept.
  if (!rig) rig = GetComponent<rt::Rigidbody>();
}

void PlayerPhysicialAnimation::Apply(const rt::Vector3& force) {
  rt::Rigidbody* r = rig.get();
  if (!r) return;
  if (type == RigidbodyApplyType::Torque)
    r->AddTorque(force, forceMode);
  else
    r->AddForce(force, forceMode);
}

void SetCenterOfMass::Start() {
  if (auto* rb = GetComponent<rt::Rigidbody>()) rb->SetCenterOfMass(centerVector3);
}

void CreateFixedJointWhenTouchGround::Start() { controller = GetComponent<PlayerRootScript>(); }

// Runs in two stages. hasCreateFixedJoint stays true after the joint is destroyed, so a knee
// released by death is not pinned again.
void CreateFixedJointWhenTouchGround::Update() {
  PlayerRootScript* c = controller.get();
  PlayerInfo* info = c ? c->info.get() : nullptr;
  if (!info) return;
  if (!hasCreateFixedJoint) {
    if (!info->areOnTheTerrained) return;
    auto* knee = GetComponentInChildren<TagPlayerLeftKnee>(true);
    if (!knee) return;
    rt::FixedJoint* j = knee->GetComponent<rt::FixedJoint>();
    // Reuses a joint already on the knee, so that it does not end up with two.
    if (!j) j = knee->gameObject()->AddComponent<rt::FixedJoint>();
    joint = j;
    hasCreateFixedJoint = true;
    return;
  }
  if (info->isNotAlive && joint) {
    rt::Object::Destroy(joint.get());
    joint.reset();
  }
}
