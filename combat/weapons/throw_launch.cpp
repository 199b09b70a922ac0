/*
 * Flies a projectile by writing its transform each frame. Launch puts it on the plane x = 0, turns
 * it, sets its lifetime and adds the ThrowCollider that looks for hits; Update then moves it along
 * the stored forward vector.
 */
#include "combat/weapons/throw_launch.h"

#include "combat/effects/destroy_after_time.h"
#include "combat/weapons/throw_collider.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/template.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/math/quaternion.h"

rt::GameObject* ThrowLaunch::Launch(int32_t ownerId, rt::GameObject* owner, const rt::Vector3& position,
                                    const rt::Vector3& dir) {
  rt::GameObject* go = gameObject();
  if (mHasLaunch) return go;
  mHasLaunch = true;
  // Dropping x before normalizing keeps the full speed within the plane: (3, 0, 4) becomes (0, 0,
  // 1).
  direction = rt::Vector3(0, dir.y, dir.z).normalized();
  rt::Transform* t = transform();
  t->SetPosition({0, position.y, position.z});
  DestroyAfterTime::Set(go, 3);
  // A throw purely along x leaves a zero direction, which gives no facing, so the present rotation
  // stays.
  if (direction != rt::Vector3::zero) t->SetRotation(rt::Quaternion::LookRotation(direction, rt::Vector3::up));
  ownner = owner;
  ownnerId = ownerId;
  go->AddComponent<ThrowCollider>()->Init(ownerId, owner, effeftHit.get());
  // Stored now because Update overwrites the rotation with the spin, and the transform's own
  // forward would turn with it.
  forward = t->forward();
  return go;
}

void ThrowLaunch::Update() {
  const float dt = rt::Time::deltaTime();
  rt::Transform* t = transform();
  t->SetPosition(t->position() + forward * speed * dt);
  t->SetRotation(rt::Quaternion::Euler(angle, 0, 0));
  angle += dt * 1000;
}

RT_TYPE(ThrowLaunch, rt::ScriptBehaviour) {
  using L = ThrowLaunch;
  t.Field("ownnerId", &L::ownnerId);
  t.Field("ownner", &L::ownner);
  t.Field("mHasLaunch", &L::mHasLaunch);
  t.Field("effeftHit", &L::effeftHit);
  t.Field("direction", &L::direction);
  t.Field("forward", &L::forward);
  t.Field("speed", &L::speed);
  t.Field("angle", &L::angle);
  t.Method("Launch", &L::Launch);
}
