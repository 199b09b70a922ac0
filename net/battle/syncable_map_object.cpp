/*
 * Keeps level objects alike on all clients by letting the host decide. Commands and damage are
 * broadcast by the host and then run through the same handlers that received ones use. For objects
 * flagged Lerp_Linear, SendNewTransform takes a snapshot for the batch, while SyncNewTransform
 * stores a target and speeds on the other clients, which Pull applies frame by frame. The
 * per-frame step waits for IsActive, which starts out false online.
 */
#include "net/battle/syncable_map_object.h"

#include <cmath>

#include "foundation/util/extension.h"
#include "maps/objects/common_health_handler.h"
#include "net/battle/battle_server.h"
#include "net/battle/msg_stream.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/rigidbody.h"

RT_TYPE(SyncMapObjectType) { RT_ENUM_VALUES(t, SyncMapObjectType, None, Cmd, Lerp_Linear, Lerp_Force_Array); }
RT_TYPE(SyncableMapObject::RotationMethod) { RT_ENUM_VALUES(t, SyncableMapObject::RotationMethod, Lerping, Adding); }
RT_TYPE(SyncableMapObject, SyncableObjectBase) {
  using S = SyncableMapObject;
  t.Field("IgnorePosition", &S::IgnorePosition);
  t.Field("IgnoreRotartion", &S::IgnoreRotartion);
  t.Field("mSyncMapObjectType", &S::mSyncMapObjectType);
  t.Field("mSendTimeInterval", &S::mSendTimeInterval);
  t.Field("TimeOutForAutoDisable", &S::TimeOutForAutoDisable);
  t.Field("rotateSpeed", &S::rotateSpeed);
  t.Field("method", &S::method);
  t.Method("SendMapCustomCmd", &S::SendMapCustomCmd);
  t.Method("SyncMapCustomCmd", &S::SyncMapCustomCmd);
  t.Method("SendTakeDamage", &S::SendTakeDamage);
  t.Method("SyncTakeDamage", &S::SyncTakeDamage);
  t.Method("EnableLerping", &S::EnableLerping);
  t.Method("DisableLerping", &S::DisableLerping);
  t.Method("PauseSendTransform", &S::PauseSendTransform);
  t.Method("ResumeSendTransform", &S::ResumeSendTransform);
  t.Method("IsTerrainLayer", &S::IsTerrainLayer);
  t.Method("HasFlag", &S::HasFlag);
}

void SyncableMapObject::Awake() {
  health = Extension::GetComponentFully<CommonHealthHandler>(gameObject());
  mPositionAwake = transform()->position();
  // The hook runs after health and the start position are set, so overrides can use them; IsActive
  // is assigned afterwards and replaces whatever a hook put there.
  OnAwake();
  IsActive = !BattleServer::IsNetwork();
}

void SyncableMapObject::Start() {
  OnStart();
  // Taken after OnStart, so a rotation set by the hook becomes the first up target.
  mRotationEnd = transform()->up();
}

void SyncableMapObject::Update() {
  if (!enable || !IsActive) return;
  const float dt = rt::Time::deltaTime();
  CurrentTime += dt;
  OnUpdate();
  if (!HasFlag(mSyncMapObjectType, int32_t(SyncMapObjectType::Lerp_Linear))) return;
  const bool host = BattleServer::IsHost();
  // Off the host the body is kinematic, so local physics does not work against the pull.
  if (auto* body = gameObject()->GetComponent<rt::Rigidbody>()) body->SetIsKinematic(!host);
  if (!host) Pull(dt);
}

void SyncableMapObject::Pull(float dt) {
  if (!enableLerp || !hasSync) return;
  rt::Transform* t = transform();
  // Adding moves on at the last measured speed and does not stop at the target: a receipt 1 unit
  // away, 0.2 s after the previous one, gives 5 units per second, or 0.1 in a 0.02 s frame.
  if (method == RotationMethod::Adding) {
    if (!IgnorePosition) {
      rt::Vector3 next = t->position() + mPositionSpeed * dt;
      // Two receipts in one frame make the speed infinite or undefined; such a step is dropped
      // here instead of reaching the transform.
      if (Extension::IsVaild(next)) t->SetPosition(next);
    }
    if (!IgnoreRotartion) {
      // Degrees per second times 0.015 taken as radians: the turn is as slow as that reads.
      rt::Vector3 up = rt::Vector3::RotateTowards(t->up(), mRotationEnd, mRotationSpeed * 0.015f * dt, 0);
      rt::Vector3 forward = rt::Vector3::Cross(rt::Vector3::forward, up);
      // The cross product is zero when up lies along the world's forward axis; no look rotation
      // can be built from that, so the turn is skipped for this frame.
      if (forward != rt::Vector3::zero && up != rt::Vector3::zero)
        t->SetRotation(rt::Quaternion::LookRotation(forward, up));
    }
    return;
  }
  // Covers a share of the remaining gap: 10% in a 0.02 s frame, and all of it from 0.2 s on, where
  // the cap keeps it from overshooting.
  if (!IgnorePosition) t->SetPosition(rt::Vector3::Lerp(t->position(), mPositionEnd, std::min(1.0f, dt * 5)));
  if (!IgnoreRotartion) {
    // Keeps the current forward axis, so the object rolls about it toward the received up
    // direction.
    rt::Quaternion target = rt::Quaternion::LookRotation(t->forward(), mRotationEnd);
    t->SetRotation(rt::Quaternion::Slerp(t->rotation(), target, std::min(1.0f, dt * rotateSpeed)));
  }
}

void SyncableMapObject::SendMapCustomCmd(int32_t cmd) {
  if (!BattleServer::IsHost()) return;
  if (BattleServer* server = BattleServer::ins()) {
    auto msg = MsgStream::Create(MsgType::GAME_MAP_CUSTOM_CMD, CustomMsgType::none);
    // The command is widened to 64 bits for the wire; SyncMapCustomCmd takes the low 32 back, so
    // negative numbers survive too.
    msg->WriteInt32(id).WriteInt64(cmd);
    server->Broadcast(msg);
  }
  OnSyncMapCustomCmd(cmd);
}

void SyncableMapObject::SendTakeDamage(int32_t type, int64_t uuid, int32_t new_hp) {
  if (!BattleServer::IsHost() || !BattleServer::IsNetwork()) return;
  if (BattleServer* server = BattleServer::ins()) {
    auto msg = MsgStream::Create(MsgType::GAME_MAP_TAKE_DAMAGE, CustomMsgType::none);
    msg->WriteInt32(id).WriteInt32(type).WriteInt64(uuid).WriteInt32(new_hp);
    server->Broadcast(msg);
  }
  SyncTakeDamage(type, uuid, new_hp);
}

void SyncableMapObject::SyncTakeDamage(int32_t type, int64_t uuid, int32_t new_hp) {
  CommonHealthHandler* h = health.get();
  if (!h) return;
  h->TakeDamageNet(type, uuid, new_hp);
  TakeDamaged(uuid);
}

void SyncableMapObject::SendNewTransform() {
  if (!BattleServer::IsNetwork() || !HasFlag(mSyncMapObjectType, int32_t(SyncMapObjectType::Lerp_Linear))) return;
  rt::Transform* t = transform();
  lastSendPosition = t->position();
  lastSendQua = t->rotation();
  lastSendRotation = t->up();
  WillSendNewTransform = true;
}

void SyncableMapObject::SyncNewTransform(const rt::Vector3& position, const rt::Vector3& up) {
  // Reset before the host check, so a receipt clears it on the host as well.
  TimeOut = 0;
  if (BattleServer::IsHost()) return;
  // The speed is measured from where this copy stands now, not from the previous target, so any
  // drift is made up over the next interval.
  TakeReceipt(*this, transform(), position, up);
}
