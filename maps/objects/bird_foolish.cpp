/*
 * Runs a bird that switches between two states, In and Out. A character's touch starts PlayOut,
 * which draws a target; Update moves the bird there and calls PlayIn on arrival, which puts it
 * down at a new z. Update also decides each frame whether the collider blocks or only reports
 * touches, and both kinds of contact end in Touched.
 */
#include "maps/objects/bird_foolish.h"

#include <cmath>

#include "foundation/config/const.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/math/random.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/physics.h"
#include "runtime/render/animator.h"
#include "runtime/render/particle_system.h"

RT_TYPE(BirdFoolish::Status) {
  using S = BirdFoolish::Status;
  RT_ENUM_VALUES(t, S, Idle, Die, In, InStanding, Out, Waiting);
}
RT_TYPE(BirdFoolish, rt::ScriptBehaviour) {
  using B = BirdFoolish;
  t.Field("bird_ani", &B::bird_ani);
  t.Field("bird_part", &B::bird_part);
  t.Field("PositionInZ_MAX", &B::PositionInZ_MAX);
  t.Field("PositionInZ_MIN", &B::PositionInZ_MIN);
  t.Field("PositionInY", &B::PositionInY);
  t.Field("PositionOutZ_MAX", &B::PositionOutZ_MAX);
  t.Field("PositionOutZ_MIN", &B::PositionOutZ_MIN);
  t.Field("PositionOutY", &B::PositionOutY);
  t.Field("target", &B::target);
  t.Field("FlySpeed", &B::FlySpeed);
  t.Field("FlyOutSpeed", &B::FlyOutSpeed);
  t.Field("collider", &B::collider);
  t.Field("tar", &B::tar);
  t.Field("s", &B::s);
  t.Field("pos_awake", &B::pos_awake);
  t.Field("waiting_time", &B::waiting_time);
  t.Field("die_time", &B::die_time);
  t.Method("PlayOut", &B::PlayOut);
  t.Method("PlayIn", &B::PlayIn);
}

void BirdFoolish::Awake() {
  pos_awake = transform()->position();
  collider = GetComponent<rt::BoxCollider>();
}

// Until this runs, a bird left in the default state Die ignores touches.
void BirdFoolish::Start() { s = Status::In; }

void BirdFoolish::Update() {
  rt::Transform* t = transform();
  if (s == Status::Out) {
    const rt::Vector3 to = target - t->position();
    t->SetPosition(t->position() + to.normalized() * (FlyOutSpeed * rt::Time::deltaTime()));
  }
  if (rt::BoxCollider* box = collider.get()) {
    rt::Transform* ref = tar.get();
    // Solid only while landed and with `tar` less than 1 unit above or below the landing height:
    // for a height of 2, a `tar` at 2.5 makes it solid and one at 3 does not. Without `tar` it
    // stays a trigger.
    const bool solid = s == Status::In && ref && std::abs(ref->position().y - pos_awake.y) < 1;
    box->SetIsTrigger(!solid);
  }
  if (s == Status::Out && (target - t->position()).magnitude() < 0.1f) PlayIn();
}

void BirdFoolish::OnCollisionEnter(const rt::Collision& c) { Touched(c.gameObject()); }

void BirdFoolish::OnTriggerEnter(rt::Collider* other) { Touched(other ? other->gameObject() : nullptr); }

void BirdFoolish::Touched(rt::GameObject* other) {
  if (s == Status::Die || !other) return;
  // The layer is taken from the root, so a touch by a child part counts by what the whole object
  // is.
  if (ConstLayers::IsCharacterLayer(other->transform()->root()->gameObject()->layer())) PlayOut();
}

void BirdFoolish::Show() {
  if (rt::Animator* a = bird_ani.get()) a->gameObject()->SetActive(true);
  if (rt::BoxCollider* box = collider.get()) box->SetIsTrigger(true);
  waiting_time = 0;
  die_time = 0;
}

void BirdFoolish::Face(float yaw) {
  if (rt::Animator* a = bird_ani.get()) a->transform()->SetLocalRotation(rt::Quaternion::Euler(0, yaw, 0));
}

void BirdFoolish::PlayOut() {
  // Further touches during the flight must not draw a new target or restart the animation.
  if (s == Status::Out) return;
  Show();
  s = Status::Out;
  if (rt::Animator* a = bird_ani.get()) a->Play("bird_flygo");
  // Only y and z are set here; x keeps the value `target` already had.
  target.y = PositionOutY;
  target.z = rt::Random::Range(PositionOutZ_MIN, PositionOutZ_MAX);
  Face(target.z <= transform()->position().z ? -90.0f : 90.0f);
}

void BirdFoolish::PlayIn() {
  if (s == Status::In) return;
  Show();
  s = Status::In;
  float z;
  if (rt::Random::Range(0, 2) == 1) {
    if (rt::Animator* a = bird_ani.get()) a->Play("bird_fly_come_R");
    // With the default limits this side lands at z 3 to 12 and the other at -12 to 3.
    z = rt::Random::Range(kLandSplitZ, PositionOutZ_MAX);
    Face(-90);
  } else {
    if (rt::Animator* a = bird_ani.get()) a->Play("bird_fly_come_L");
    z = rt::Random::Range(PositionOutZ_MIN, kLandSplitZ);
    Face(90);
  }
  // The transform jumps from the flight's end to the landing place in one step, at the x and y
  // recorded on waking.
  transform()->SetPosition({pos_awake.x, pos_awake.y, z});
}
