/*
 * Shares the movement of loose objects, with the host's physics in charge. Awake records the body
 * and its gravity setting, and Update then gives the body to physics on the host or freezes it
 * elsewhere. On the other clients SyncNewTransform stores the target that Update eases toward.
 * Nothing is sent or moved until enable is set.
 */
#include "net/battle/syncable_object.h"

#include "foundation/util/extension.h"
#include "maps/level/level_markers.h"
#include "net/battle/battle_server.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/time.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/physics.h"
#include "runtime/physics/rigidbody.h"

RT_TYPE(SyncableObject::Mode) { RT_ENUM_VALUES(t, SyncableObject::Mode, Physics, Normal); }
RT_TYPE(SyncableObject, SyncableObjectBase) {
  t.Field("DonotChangeRigibody", &SyncableObject::DonotChangeRigibody);
  t.Field("mSendTimeInterval", &SyncableObject::mSendTimeInterval);
  t.Field("TimeOutForAutoDisable", &SyncableObject::TimeOutForAutoDisable);
  t.Field("RotateSpeed", &SyncableObject::RotateSpeed);
  t.Field("enable", &SyncableObject::enable);
  t.Method("SetEnable", &SyncableObject::SetEnable);
}

void SyncableObject::Awake() {
  rt::Transform* t = transform();
  // The targets start at the object's own pose, so they hold sensible values before the first
  // receipt.
  posAwake = mPositionEnd = t->position();
  mRotationEnd = t->up();
  rig = gameObject()->GetComponent<rt::Rigidbody>();
  if (rig) {
    // Remembers the original setting, because gravity is switched off on followers and must come
    // back if this client becomes host.
    UseGravity = rig->useGravity();
    mode = Mode::Physics;
  } else {
    mode = Mode::Normal;
    rt::Debug::LogError(
        " if you want to run in normal mode , make sure this game object has at least one HostOnlyBase script");
  }
  if (BattleServer::IsNetwork() && mode == Mode::Physics && !BattleServer::IsHost() && UseGravity)
    rig->SetUseGravity(false);
}

void SyncableObject::Update() {
  if (!BattleServer::IsNetwork() || !enable) return;
  const bool host = BattleServer::IsHost();
  if (mode == Mode::Physics && rig) {
    if (host) {
      // The role is checked each frame, so a client that takes over as host regains gravity and a
      // moving body without further calls.
      if (UseGravity && !rig->useGravity()) rig->SetUseGravity(true);
      rig->SetIsKinematic(false);
    } else {
      rig->SetIsKinematic(true);
      if (UseGravity && rig->useGravity()) rig->SetUseGravity(false);
    }
  }
  if (host) return;
  const float dt = rt::Time::deltaTime();
  lerpingTime += dt;
  // Until a first transform has arrived the object stays where the level put it.
  if (!hasSync) return;
  rt::Transform* t = transform();
  // Eases by a share of the gap: at 0.02 s per frame, an object 2 units off moves 0.2.
  rt::Vector3 next = rt::Vector3::Lerp(t->position(), mPositionEnd, std::min(1.0f, dt * 5));
  if (Extension::IsVaild(next)) t->SetPosition(next);
  // The forward axis is kept, so only the roll about it follows the received up direction.
  rt::Quaternion target = rt::Quaternion::LookRotation(t->forward(), mRotationEnd);
  t->SetRotation(rt::Quaternion::Slerp(t->rotation(), target, std::min(1.0f, dt * 4)));
}

void SyncableObject::SendNewTransform() {
  if (!enable) return;
  rt::Transform* t = transform();
  lastSendPosition = t->position();
  lastSendQua = t->rotation();
  lastSendRotation = t->up();
  WillSendNewTransform = true;
}

void SyncableObject::SyncNewTransform(const rt::Vector3& position, const rt::Vector3& up) {
  // Cleared on the host too, since the host check comes after it.
  TimeOut = 0;
  if (BattleServer::IsHost()) return;
  TakeReceipt(*this, transform(), position, up);
}

void SyncableObject::OnCollisionEnter(const rt::Collision& collision) {
  rt::GameObject* other = collision.gameObject();
  if (!other || !other->GetComponent<EdgeBox>()) return;
  // Touching an edge box turns this collider off, so the object stops colliding from then on.
  if (auto* c = gameObject()->GetComponent<rt::Collider>()) c->SetEnabled(false);
}
