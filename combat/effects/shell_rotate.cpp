/*
 * Kicks the rigid body with a spin impulse each time the object is enabled and zeroes its angular
 * velocity on disabling, so a reused shell does not carry over its old spin.
 */
#include "combat/effects/shell_rotate.h"

#include "runtime/engine/game_object.h"
#include "runtime/engine/type_registry.h"
#include "runtime/math/random.h"
#include "runtime/physics/rigidbody.h"

void ShellRotate::OnEnable() {
  if (!m_pRigidbody) m_pRigidbody = GetComponent<rt::Rigidbody>();
  rt::Rigidbody* body = m_pRigidbody.get();
  if (!body) return;
  const float spin = rt::Random::Range(0, 2) == 0 ? 100.0f : 50.0f;
  body->AddTorque(rt::Vector3::left * spin, rt::ForceMode::Impulse);
}

void ShellRotate::OnDisable() {
  if (rt::Rigidbody* body = m_pRigidbody.get()) body->SetAngularVelocity(rt::Vector3::zero);
}

RT_TYPE(ShellRotate, rt::ScriptBehaviour) {}
