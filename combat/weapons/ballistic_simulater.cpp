#include "combat/weapons/ballistic_simulater.h"

#include <algorithm>

#include "app/scene/destroy_when_scene_changed.h"
#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "combat/effects/destroy_after_time.h"
#include "maps/level/level_markers.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/renderer.h"

using rt::Vector3;

void BallisticSimulater::Init(rt::GameObject* owner, const Vector3& position, const Vector3& direction) {
  ownner = owner;
  rt::Transform* t = transform();
  t->SetPosition(Vector3(0, position.y, position.z));
  if (!donotSimulateWithRot && direction != Vector3::zero)
    t->SetRotation(rt::Quaternion::LookRotation(direction.normalized(), Vector3::up));
  mask = kAllLayers;
  damager = owner ? owner->transform()->root()->GetComponent<PlayerRootScript>() : nullptr;
}

void BallisticSimulater::InitInChild(PlayerRootScript* who) {
  ownner = who ? who->gameObject() : nullptr;
  mask = kAllLayers;
  damager = who;
}

void BallisticSimulater::CopyBaseMemberFromOther(const BallisticSimulater& other) {
  ownner = other.ownner;
  damager = other.damager;
}

void BallisticSimulater::SetStartPosition() {
  if (_RaycastStartType == RaycastStartType::Self) {
    pos_start = transform()->position();
    return;
  }
  if (_RaycastStartType != RaycastStartType::RightHand) return;
  PlayerRootScript* shooter = damager.get();
  TagPlayerRightHand* hand = shooter ? shooter->rightHand.get() : nullptr;
  if (!hand) {
    pos_start = transform()->position();
    return;
  }
  pos_start = hand->transform()->position();
  // The check from the hand must not find the shooter's own body.
  mask_except_myself &= ~(1 << shooter->transform()->root()->gameObject()->layer());
}

void BallisticSimulater::EnterPlane() {
  mask_except_myself = mask;
  rt::Transform* t = transform();
  Vector3 p = t->position();
  p.x = 0;
  t->SetPosition(p);
  preFrameTransformPos = p;
}

void BallisticSimulater::OnStarted() {
  speed = _params.speed;
  rt::GameObject* go = gameObject();
  if (!go->GetComponent<DestroyWhenSceneChanged>()) go->AddComponent<DestroyWhenSceneChanged>();
  DestroyAfterTime::Set(go, secondToDestroyAfter > 0.1f ? secondToDestroyAfter : 180);
  EnterPlane();
  transform()->SetParent(nullptr, true);
  SetStartPosition();
  if (rt::Rigidbody* body = GetComponent<rt::Rigidbody>()) body->SetIsKinematic(true);
  if (auto* gravity = GetComponent<RawGravityTransformDown>()) rt::Object::Destroy(gravity);
}

void BallisticSimulaterExtra::OnStarted() {
  EnterPlane();
  SetStartPosition();
  mTrailRenderer = GetComponent<rt::TrailRenderer>();
  mRigidbody = GetComponent<rt::Rigidbody>();
}

void BallisticSimulaterExtra::Init(rt::GameObject* owner, const Vector3& position, const Vector3& direction) {
  BallisticSimulater::Init(owner, position, direction);
  if (rt::TrailRenderer* trail = mTrailRenderer.get()) trail->Clear();
  if (rt::Rigidbody* body = mRigidbody.get()) body->SetVelocity(Vector3::zero);
  preFrameTransformPos = position;
  HitFlag = 0;
  total_distance = 0;
  mCounterForRaycastStart = 0;
  SetStartPosition();
  hit_first = {};
  hit_lastest = {};
}

int BallisticSimulaterExtra::AddHitEvent(HitListener listener) {
  hitEvent.push_back({++nextToken_, std::move(listener)});
  return nextToken_;
}

void BallisticSimulaterExtra::RemoveHitEvent(int token) {
  std::erase_if(hitEvent, [token](const Listener& l) { return l.token == token; });
}

void BallisticSimulaterExtra::ExecuteHitEvent(const rt::RaycastHit& hit) {
  // A listener may remove itself (or others) while being called.
  const std::vector<Listener> now = hitEvent;
  for (const Listener& l : now) {
    const bool still = std::any_of(hitEvent.begin(), hitEvent.end(), [&](const Listener& x) { return x.token == l.token; });
    if (still && l.call) l.call(this, hit);
  }
}

RT_TYPE(BulletType) {
  t.Value("None", BulletType::None).Value("BlackHole", BulletType::BlackHole).Value("Explosion3", BulletType::Explosion3);
}
RT_TYPE(RaycastStartType) { t.Value("Self", RaycastStartType::Self).Value("RightHand", RaycastStartType::RightHand); }

RT_TYPE(BallisticSimulater::Param) {
  t.Field("gravity", &BallisticSimulater::Param::gravity);
  t.Field("speed", &BallisticSimulater::Param::speed);
}

RT_TYPE(BallisticSimulater, rt::MonoBehaviour) {
  using B = BallisticSimulater;
  t.Field("_RaycastStartType", &B::_RaycastStartType);
  t.Field("type", &B::type);
  t.Field("ignoreSelf", &B::ignoreSelf);
  t.Field("donotSimulateWithRot", &B::donotSimulateWithRot);
  t.Field("donotSimulateWithChatacter", &B::donotSimulateWithChatacter);
  t.Field("secondToDestroyAfter", &B::secondToDestroyAfter);
  t.Field("_params", &B::_params);
}
RT_TYPE(BallisticSimulaterExtra, BallisticSimulater) {}
