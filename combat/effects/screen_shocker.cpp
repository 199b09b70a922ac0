/*
 * Turns shots into camera shake through a physics body. Awake registers the instance and caches
 * the body, PostShock gives it a velocity kick, and each physics step torques it back toward world
 * +x. In slow motion the step also damps both velocities.
 */
#include "combat/effects/screen_shocker.h"

#include "foundation/config/dev_config.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/rigidbody.h"

struct ScreenShockerReset {
  static void Run() { ScreenShocker::_instance.reset(); }
};
RT_STATIC_RESET(ScreenShocker, { ScreenShockerReset::Run(); });

void ScreenShocker::Awake() {
  _instance = this;
  attached = GetComponent<rt::Rigidbody>();
  if (rt::Rigidbody* body = attached.get()) body->SetMaxAngularVelocity(10000);
}

void ScreenShocker::PostShock(const rt::Vector3& dir) {
  if (DevConfig::CpuUseageType == CpuUseageType::Tie) return;
  rt::Rigidbody* body = attached.get();
  if (!body) return;
  rt::Vector3 v = dir * 5;
  // The length is taken before x is dropped, so a dir of (3, 0, 4) becomes a kick of 25, all of it
  // along z.
  const float m = v.magnitude();
  v.x = 0;
  v = v.normalized() * m;
  const float s = body->velocity().magnitude();
  // The division starts above a speed of 0.1: at 0.5 the kick is divided by 5, while a body at
  // rest takes it whole.
  if (s > 0 && 10 * s > 1) v = v / (10 * s);
  body->AddForce(v, rt::ForceMode::VelocityChange);
}

void ScreenShocker::FixedUpdate() {
  rt::Rigidbody* body = attached.get();
  if (!body) return;
  if (rt::Time::timeScale() < 0.95f) {
    body->SetVelocity(body->velocity() * 0.95f);
    body->SetAngularVelocity(body->angularVelocity() * 0.95f);
  }
  // Back toward looking along world +x.
  const rt::Vector3 fwd = transform()->forward();
  body->AddTorque(rt::Vector3::Cross(fwd, rt::Vector3::right) * rt::Vector3::Angle(fwd, rt::Vector3::right) * 100000 *
                      rt::Time::fixedDeltaTime(),
                  rt::ForceMode::Acceleration);
}

RT_TYPE(ScreenShocker, rt::ScriptBehaviour) {}
