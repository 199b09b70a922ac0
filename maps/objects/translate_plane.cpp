/*
 * Turns a lasting collision into an acceleration along the touched surface. Both components derive
 * a push from the first contact normal and give it to PushToucher, which applies it to the
 * toucher's rigid bodies. TranslateMesh finds the direction by turning a helper object,
 * TranslatePlane by sorting the normal into angle bands.
 */
#include "maps/objects/translate_plane.h"

#include "characters/body/player_root_script.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/physics.h"
#include "runtime/physics/rigidbody.h"

using rt::Vector3;

RT_TYPE(TranslateMesh, rt::ScriptBehaviour) {
  t.Field("dir", &TranslateMesh::dir);
  t.Field("force", &TranslateMesh::force);
  t.Field("forceMultiplierOthers", &TranslateMesh::forceMultiplierOthers);
}
RT_TYPE(TranslatePlane, rt::ScriptBehaviour) {
  t.Field("dir", &TranslatePlane::dir);
  t.Field("force", &TranslatePlane::force);
  t.Field("forceMultiplierOthers", &TranslatePlane::forceMultiplierOthers);
}

namespace {

// A character is pushed as a whole, anything else harder by `others`.
void PushToucher(const rt::Collision& collision, Vector3 push, float others) {
  rt::GameObject* touching = collision.gameObject();
  if (!touching) return;
  rt::Transform* root = touching->transform()->root();
  // The root decides, so one touching limb is enough to push all of a character's bodies.
  const bool character = root->GetComponent<PlayerRootScript>() != nullptr;
  if (!character) push = push * others;
  for (rt::Rigidbody* body : (character ? root->gameObject() : touching)->GetComponentsInChildren<rt::Rigidbody>())
    body->AddForce(push, rt::ForceMode::Acceleration);
}

}  // namespace

// This component owns the ghost scene object, so OnDestroy has to remove it.
void TranslateMesh::Start() { ghost = rt::GameObject::Create("GhostForNormalVerticle"); }

void TranslateMesh::OnDestroy() {
  if (rt::GameObject* g = ghost.get()) rt::Object::Destroy(g);
}

void TranslateMesh::OnCollisionStay(const rt::Collision& collision) {
  rt::GameObject* g = ghost.get();
  if (!g || collision.contactCount() == 0) return;
  // The push goes along the ghost's negated right axis, across the mesh's forward direction.
  g->transform()->SetRotation(rt::Quaternion::LookRotation(transform()->forward(), collision.GetContact(0).normal));
  PushToucher(collision, -g->transform()->right().normalized() * force, forceMultiplierOthers);
}

Vector3 TranslatePlane::PushFor(Vector3 normal) const {
  const rt::Transform* t = transform();
  const Vector3 up = t->up();
  // Opposite faces push opposite ways: with force 20 and dir 1, an angle of 5 gives 20 along right
  // and 175 gives -20. The bounds are strict, so exactly 10 or 170 gives no push.
  const float a = Vector3::Angle(up, normal);
  Vector3 axis;
  float sign = 0;
  if (a > 170) {
    axis = t->right();
    sign = -1;
  } else if (a < 10) {
    axis = t->right();
    sign = 1;
  } else if (a > 80 && a < 100) {
    axis = up;
    // A side contact pushes against up when up and the normal point the same way in z, and along
    // up otherwise. A z of 0 counts as positive.
    sign = (up.z >= 0) == (normal.z >= 0) ? -1 : 1;
  } else {
    return Vector3::zero;
  }
  return axis * (sign * force * dir);
}

void TranslatePlane::OnCollisionStay(const rt::Collision& collision) {
  if (collision.contactCount() == 0) return;
  const Vector3 push = PushFor(collision.GetContact(0).normal);
  if (push != Vector3::zero) PushToucher(collision, push, forceMultiplierOthers);
}
