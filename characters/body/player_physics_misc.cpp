/*
 * Connects a character's physics parts to its components and turns walk and jump requests into
 * forces on its bodies. Awake links the parts and creates them, Start runs their second stage,
 * where the movement part hands its walk callbacks to the controller, and OnDestroy releases them.
 * A walk request first pushes the limbs through the animator, then the whole body, and finally
 * marks a step in the shared PlayerInfo.
 */
#include "characters/body/player_physics_misc.h"

#include <cmath>

#include "characters/body/player_physicial_animation.h"
#include "characters/body/player_root_script.h"
#include "characters/body/skating_widget.h"
#include "characters/combat/player_info.h"
#include "characters/controls/joy_stick.h"
#include "combat/effects/screen_shocker.h"
#include "foundation/entities/entity_mgr.h"
#include "runtime/audio/audio.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/rigidbody.h"

void PlayerPhysicsMisc::Awake() {
  entity = DOTS::EntityMgr::ins().Create(gameObject());
  if (entity) entity->misc = this;
  info = GetComponent<PlayerInfo>();
  controller = GetComponent<PlayerRootScript>();
  if (entity) entity->controller = controller;
  // The lists filled from here hold raw pointers, while the shared_ptr members own the parts; a
  // part must not be replaced between Awake and OnDestroy.
  PhysicsMisc::PhysicsBase* parts[] = {animator.get(), step.get(), stand.get(), move.get()};
  std::vector<PhysicsMisc::PhysicsBase*> created;
  for (auto* p : parts) {
    if (!p) continue;
    p->misc = this;
    p->controller = controller;
    created.push_back(p);
    _start.push_back(p);
    _destroy.push_back(p);
  }
  // A second loop, so that each part already has misc and controller when its OnCreated reads
  // them.
  for (auto* p : created) p->OnCreated();
}

void PlayerPhysicsMisc::Start() {
  for (auto* p : _start) p->OnStarted();
  _start.clear();
  _start.shrink_to_fit();
}

void PlayerPhysicsMisc::OnDestroy() {
  // Marked before the reference is dropped, because the entity is shared and another holder may
  // still look at it.
  if (entity) entity->MarkDestroyed();
  entity.reset();
  for (auto* p : _destroy) p->OnReleased();
  _destroy.clear();
}

namespace PhysicsMisc {

void PlayerPhysicialAnimator::OnCreated() {
  anis.clear();
  if (!misc) return;
  for (auto* a : misc->GetComponentsInChildren<PlayerPhysicialAnimation>(false)) anis.emplace_back(a);
}

void PlayerPhysicialAnimator::PlayOneShot() {
  PlayerPhysicsMisc* m = misc.get();
  PlayerRootScript* c = controller.get();
  if (!m || !c || !m->info) return;
  PlayerInfo& info = *m->info;
  // Written as a negation so that NaN also stops the push.
  if (!(info.timeForPlayerDropFromSky >= 0)) return;
  const float d = rt::Time::deltaTime();
  // The user's own character scales with how far the stick is tilted; others push at full
  // strength.
  const float b = PlayerRootScript::IsSelf(c) ? std::fabs(c->GetStickX()) : 1.0f;
  rt::Vector3 h;
  if (c->hipRig) h = c->hipRig->velocity().normalized() * d * b;
  for (auto& ref : anis) {
    PlayerPhysicialAnimation* a = ref.get();
    if (!a) continue;
    rt::Vector3 dir = a->useHipVelocity ? h : a->transform()->right() * d * b;
    // The limb on the side named by info.isLeft gets `back`, the opposite one `forward`; swapping
    // isLeft swaps their roles.
    float factor = a->isLeft == info.isLeft ? a->back : a->forward;
    a->Apply(dir * factor);
  }
}

void Movetivation::OnCreated() {
  flyNormal = rt::Vector3::zero;
  if (misc && controller) controller->audioSource = misc->GetComponentInChildren<rt::AudioSource>(true);
}

ScreenShocker* Movetivation::screenShocker() const { return ScreenShocker::ins(); }

void Movetivation::OnStarted() {
  PlayerRootScript* c = controller.get();
  if (!c) return;
  // Both callbacks capture this part by raw pointer, so it must outlive any call the controller
  // makes through them.
  c->funcMoveRight = [this] { Motivate(false); };
  c->funcMoveLeft = [this] { Motivate(true); };
}

void Movetivation::Motivate(bool isL) {
  PlayerPhysicsMisc* m = misc.get();
  PlayerRootScript* c = controller.get();
  if (!m || !c || !m->info) return;
  PlayerInfo& info = *m->info;
  if (m->animator) m->animator->PlayOneShot();
  if (info.timeForPlayerDropFromSky >= 0) {
    const float d = rt::Time::deltaTime();
    float a;
    if (c->isRobot || c->IsAI) {
      a = 1;
    } else if (PlayerRootScript::IsSelf(c)) {
      a = std::fabs(c->GetStickX());
    } else {
      // A remote player who holds the stick down does not walk; an invalid value reads as held down.
      float y = m->stand ? m->stand->JoyStickY : 0.0f;
      // Exactly -0.5 still walks, and a missing stand part reads as a centred stick.
      a = IsVaild(y) && y >= -0.5f ? 0.6f : 0.0f;
    }
    const float s = isL ? 1.0f : -1.0f;
    const float moveFactor = info.role ? info.role->MoveFactor : 1.0f;
    // Left is +z and right is -z. With a = 1, a frame of 0.02 s and a MoveFactor of 1, this is
    // 3000 * 0.02 = 60.
    forceToMoveLeft = forward * rateForAdded * s * a * d * moveFactor;
    for (auto& ref : c->allRigidbodies) {
      if (auto* rb = ref.get()) rb->AddForce(forceToMoveLeft, rt::ForceMode::Acceleration);
    }
    // Leans the torso against the walk: 14 backwards beside the 60 above, and not scaled by
    // MoveFactor.
    if (c->rigTorso) c->rigTorso->AddForce(forward * (-s) * a * d * 700, rt::ForceMode::Acceleration);
    if (SkatingWidget* w = c->mSkatingWidget.get()) {
      // Off any surface the displacement is a fixed half step; on one it follows frame time and
      // stick, 60 in the same example.
      if (w->currentTakeEffectComponentInstanceID == SkatingWidget::kNoSurface)
        w->displacementFactor = s * 0.5f;
      else
        w->SetDisplacementFactor(d * s * 3000 * a);
    }
  }
  info.stepStatus = 1;
}

// Here the sign of `angle` gives the direction along z and its size the strength. The body push
// skips the timeForPlayerDropFromSky test, which PlayOneShot still makes for the limbs.
void Movetivation::Motivate(float angle) {
  PlayerPhysicsMisc* m = misc.get();
  PlayerRootScript* c = controller.get();
  if (!m || !c) return;
  if (m->animator) m->animator->PlayOneShot();
  const float d = rt::Time::deltaTime();
  for (auto& ref : c->allRigidbodies) {
    if (auto* rb = ref.get()) rb->AddForce({0, 0, rateForAdded * angle * d}, rt::ForceMode::Acceleration);
  }
  if (SkatingWidget* w = c->mSkatingWidget.get()) {
    if (w->currentTakeEffectComponentInstanceID == SkatingWidget::kNoSurface)
      w->displacementFactor = angle > 0 ? 0.5f : -0.5f;
    else
      w->SetDisplacementFactor(rateForAdded * angle * d * 3000 * d);
  }
  if (m->info) m->info->stepStatus = 1;
}

void Movetivation::ApplyRigidbodyJumpForOnce(rt::Rigidbody* rig) {
  if (!rig) return;
  PlayerInfo* info = misc ? misc->info.get() : nullptr;
  const float f = info && info->role ? info->role->JumpFactor : 1.0f;
  // VelocityChange ignores mass, so each body given gains the same 7.5 upwards at a JumpFactor of
  // 1.
  rig->AddForce(rt::Vector3::up * (0.3f * 25 * f), rt::ForceMode::VelocityChange);
}

void Movetivation::ApplyRigidbodyOtherJumpInTheVerticalTerrain(rt::Rigidbody* rig, float factor, float factor2) {
  if (!rig) return;
  PlayerInfo* info = misc ? misc->info.get() : nullptr;
  rt::Vector3 n = info ? info->verticalTerrainDirNormal : rt::Vector3::zero;
  rig->AddForce(n * factor2 * 25 * 0.75f, rt::ForceMode::VelocityChange);
  rig->AddForce(rt::Vector3::up * factor2 * 25 * factor, rt::ForceMode::VelocityChange);
}

void Movetivation::ApplyOthers() {
  if (ScreenShocker* shaker = screenShocker()) shaker->PostShock(rt::Vector3::up * 0.01f);
}

}  // namespace PhysicsMisc
