/*
 * Pushes rigid bodies, either repeatedly through the interval counter of the base class or once at
 * start. The three launchers differ only in how they gather bodies, and Launch applies the same
 * rule to whatever list it gets.
 */
#include "maps/objects/apply_rigidbody_force.h"

#include "foundation/util/extension.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/physics.h"
#include "runtime/physics/rigidbody.h"

using rt::Vector3;

RT_TYPE(ApplyRigidbodyForce, IntervalRigidbodyPush) {}
RT_TYPE(ApplyRigidbodyForceDownword, rt::ScriptBehaviour) {
  t.Field("force", &ApplyRigidbodyForceDownword::force);
  t.Field("selfForward", &ApplyRigidbodyForceDownword::selfForward);
}
RT_TYPE(ApplyRigidbodyForceUpward, ApplyRigidbodyForceDownword) {}
RT_TYPE(ApplyRigidbodyForceFully, ApplyRigidbodyForceDownword) {}

ApplyRigidbodyForce::ApplyRigidbodyForce() { mode = rt::ForceMode::VelocityChange; }

void ApplyRigidbodyForce::Update() {
  rt::Rigidbody* body = rig.get();
  // The body is tested first because Due restarts the count when it returns true; the other order
  // would use up an interval without a push.
  if (!body || !Due()) return;
  body->AddForce(Vector3(0, 0, 1) * force * forceMultiplier, mode);
}

void ApplyRigidbodyForceDownword::Launch(const std::vector<rt::Rigidbody*>& bodies) const {
  // Read once, so every body gets the same direction unless `selfForward` is set. With force 40
  // and a forward of (0, 0, 1) the change is (0, 0, 40).
  const Vector3 own = transform()->forward();
  for (rt::Rigidbody* body : bodies)
    if (body) body->AddForce((selfForward ? body->transform()->forward() : own) * force, rt::ForceMode::VelocityChange);
}

void ApplyRigidbodyForceDownword::Start() { Launch(GetComponentsInChildren<rt::Rigidbody>()); }

void ApplyRigidbodyForceUpward::Start() { Launch(gameObject()->GetComponentsInParent<rt::Rigidbody>()); }

void ApplyRigidbodyForceFully::Start() { Launch(Extension::GetComponentsFully<rt::Rigidbody>(gameObject())); }
