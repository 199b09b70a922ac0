/*
 * Moves and turns scenery at a steady rate once a start delay has passed. HostOnlyBase counts the
 * delays and calls the hooks; its movers check for the host inside their hook, so the clocks run
 * on other clients too. ConfigMoveSyncMapObject does the same work on a synced object, combining
 * movement and rotation. Rotation is accumulated in ro and written to the transform, not read back
 * from it.
 */
#include "maps/objects/host_only_base.h"

#include "net/battle/battle_server.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"

RT_TYPE(HostOnlyBase, rt::ScriptBehaviour) {
  using S = HostOnlyBase;
  t.Field("Enable", &S::Enable);
  t.Field("CurrentTime", &S::CurrentTime);
  t.Field("CurrentFixedTime", &S::CurrentFixedTime);
  t.Field("startAfterTime", &S::startAfterTime);
  t.Field("startAfterFixedTime", &S::startAfterFixedTime);
}
RT_TYPE(HostOnlyNormalMoveAlways, HostOnlyBase) {
  t.Field("moveDirection", &HostOnlyNormalMoveAlways::moveDirection);
  t.Field("moveSpeed", &HostOnlyNormalMoveAlways::moveSpeed);
}
RT_TYPE(HostOnlyNormalRotateAlways, HostOnlyBase) {
  t.Field("rotationDirection", &HostOnlyNormalRotateAlways::rotationDirection);
  t.Field("rotateSpeed", &HostOnlyNormalRotateAlways::rotateSpeed);
  t.Field("ro", &HostOnlyNormalRotateAlways::ro);
}
RT_TYPE(HostEnableBase, rt::ScriptBehaviour) {}
RT_TYPE(HostOnlyRotateAlways, rt::ScriptBehaviour) {}
RT_TYPE(ConfigMoveSyncMapObject, SyncableMapObject) {
  using S = ConfigMoveSyncMapObject;
  t.Field("moveDirection", &S::moveDirection);
  t.Field("rotationDirection", &S::rotationDirection);
  t.Field("moveSpeed", &S::moveSpeed);
  t.Field("rotateSpeed1", &S::rotateSpeed1);
  t.Field("startMoveAfterTime", &S::startMoveAfterTime);
  t.Field("dir", &S::dir);
  t.Field("canMove", &S::canMove);
  t.Field("ro", &S::ro);
  t.Field("direc", &S::direc);
}

void HostOnlyBase::Update() {
  CurrentTime += rt::Time::deltaTime();
  // The comparison is strict and the hook then runs on each later frame; the physics hook below
  // has its own clock and delay.
  if (CurrentTime > startAfterTime) OnUpdate();
}

void HostOnlyBase::FixedUpdate() {
  CurrentFixedTime += rt::Time::fixedDeltaTime();
  if (CurrentFixedTime > startAfterFixedTime) OnFixedUpdate();
}

void HostOnlyNormalMoveAlways::OnUpdate() {
  if (!BattleServer::IsHost()) return;
  // The direction is not normalized, so its length scales the speed: (0, 2, 0) at speed 10 moves
  // 20 units per second.
  transform()->SetPosition(transform()->position() + moveDirection * (moveSpeed * rt::Time::deltaTime()));
}

// Only the z angle is taken over; x and y begin at 0, so the first turn on the host replaces any
// tilt the object was placed with.
void HostOnlyNormalRotateAlways::OnStart() { ro = {0, 0, transform()->localEulerAngles().z}; }

void HostOnlyNormalRotateAlways::OnUpdate() {
  if (!BattleServer::IsHost()) return;
  // Summing the angles here avoids reading Euler angles back from the transform, which may return
  // the same rotation in another form.
  ro = ro + rotationDirection * (rt::Time::deltaTime() * rotateSpeed);
  transform()->SetLocalRotation(rt::Quaternion::Euler(ro));
}

void ConfigMoveSyncMapObject::OnAwake() {
  mSyncMapObjectType = int32_t(SyncMapObjectType::Lerp_Linear);
  method = RotationMethod::Lerping;
}

// All three starting angles are kept, so turning continues from the placed rotation.
void ConfigMoveSyncMapObject::OnStart() { ro = transform()->localEulerAngles(); }

void ConfigMoveSyncMapObject::OnUpdate() {
  // canMove stays set once the delay is over; an object configured with it already true moves
  // without waiting.
  if (CurrentTime > startMoveAfterTime) canMove = true;
  if (!canMove || !BattleServer::IsHost()) return;
  const float dt = rt::Time::deltaTime();
  rt::Transform* t = transform();
  // dir and moveDirection add up at the same moveSpeed: with both at (0, 1, 0) and speed 10 the
  // object moves 20 units per second.
  t->SetPosition(t->position() + dir * (dt * moveSpeed));
  t->SetPosition(t->position() + moveDirection * (moveSpeed * dt));
  ro = ro + rotationDirection * (dt * rotateSpeed1);
  t->SetLocalRotation(rt::Quaternion::Euler(ro));
}
