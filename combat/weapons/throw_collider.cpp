/*
 * Finds what a thrown projectile hits in two ways, by a sweep in FixedUpdate and by the physics
 * contact in OnCollisionEnter, and leads both into HitObject. That method filters out the owner
 * and the projectile, then plays the effect and destroys the object. Callers set hit_position
 * first, because ThworCollider places its effect there.
 */
#include "combat/weapons/throw_collider.h"

#include "combat/effects/destroy_after_time.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/template.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/physics.h"
#include "runtime/render/particle_system.h"

void ThrowCollider::Init(int32_t ownerId, rt::GameObject* owner, rt::Prefab* effect) {
  ownnerId = ownerId;
  ownner = owner;
  effectHit = effect;
}

void ThrowCollider::FixedUpdate() {
  const rt::Vector3 now = transform()->position();
  if (mLastPosition != rt::Vector3::zero && !gone_) {
    const rt::Vector3 path = now - mLastPosition;
    const float length = path.magnitude();
    // Not moved since the last step: nothing swept.
    if (length > 0) {
      const rt::Vector3 dir = path / length;
      rt::RaycastHit hit;
      // The thin ray goes first for an exact point; the sphere then catches what the ray narrowly
      // passes.
      if (rt::Physics::Raycast(mLastPosition, dir, hit, length) ||
          rt::Physics::SphereCast(mLastPosition, kSweepRadius, dir, hit, length)) {
        hit_position = hit.point;
        HitObject(hit.collider);
      }
    }
  }
  mLastPosition = now;
}

void ThrowCollider::OnCollisionEnter(const rt::Collision& c) {
  // The effect goes where it touched, not where an earlier sweep struck.
  if (c.contactCount() > 0) hit_position = c.GetContact(0).point;
  HitObject(c.collider());
}

void ThrowCollider::HitObject(rt::Collider* collider) {
  if (gone_ || !collider) return;
  // Whole hierarchies are compared by their root, so the owner's parts are ignored only if ownner
  // is itself the root object.
  const rt::GameObject* root = collider->transform()->root()->gameObject();
  if (root == ownner.get() || root == transform()->root()->gameObject()) return;
  // Set before the effect, so a second contact arriving while the object still exists cannot play
  // it again.
  gone_ = true;
  PlayEffect();
  rt::Object::Destroy(gameObject());
}

void ThworCollider::PlayEffect() {
  rt::GameObject* effect = rt::Object::Instantiate(effectHit.get(), nullptr, false);
  // With no copy made, only the effect is missing; HitObject still destroys the projectile.
  if (!effect) return;
  effect->transform()->SetPosition(hit_position);
  effect->SetActive(true);
  if (auto* ps = effect->GetComponentInChildren<rt::ParticleSystem>()) ps->Play();
  DestroyAfterTime::Set(effect, 3);
}

RT_TYPE(ThrowCollider, rt::ScriptBehaviour) {
  using C = ThrowCollider;
  t.Field("ownnerId", &C::ownnerId);
  t.Field("ownner", &C::ownner);
  t.Field("mLastPosition", &C::mLastPosition);
  t.Field("effectHit", &C::effectHit);
  t.Field("hit_position", &C::hit_position);
  t.Method("Init", &C::Init);
  t.Method("HitObject", &C::HitObject);
  t.Method("PlayEffect", &C::PlayEffect);
}
RT_TYPE(ThworCollider, ThrowCollider) {}
