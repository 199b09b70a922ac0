/*
 * Runs a fighter's attacks with fists, melee weapons and guns, and the taking, holding, throwing
 * and dropping of a weapon. Update runs the cooldown timers, pulls the held weapon to the aim
 * marker and turns the local fire control into Attack calls; FixedUpdate advances the strikes
 * DoStamping queued. ThrowWeapon and DropWeapon only ask, normally through SyncablePlayer, and the
 * Sync methods carry out the result and release the weapon through GiveupArm. A pick-up runs from
 * SyncWeaponPickUp through AssignArmer and AssignNewArmed to GrabWeapon, which joints hand and
 * weapon. All of it relies on the parts cached in Awake.
 */
#include "characters/combat/player_aggress.h"

#include <cmath>
#include <string>
#include <vector>

#include "app/resources/weapons_loader.h"
#include "characters/body/do_punch_processor.h"
#include "characters/body/player_root_script.h"
#include "characters/body/skating_widget.h"
#include "characters/body/tags.h"
#include "characters/combat/player_info.h"
#include "characters/combat/rigidbodies_body_unit.h"
#include "characters/controls/fire_joy_stick.h"
#include "combat/effects/aim_displays.h"
#include "combat/effects/screen_shocker.h"
#include "combat/weapons/armed_forces_gun.h"
#include "combat/weapons/ballistic_simulater.h"
#include "combat/weapons/weapon_armer.h"
#include "foundation/config/config_loader.h"
#include "foundation/config/config_tables.h"
#include "foundation/config/settings.h"
#include "game/lobby/scene_game_login.h"
#include "game/modes/guide_mgr.h"
#include "net/battle/battle_server.h"
#include "net/battle/multi_player_mgr.h"
#include "net/battle/syncable_player.h"
#include "runtime/audio/audio.h"
#include "runtime/engine/components_in_children.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/math/random.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/joint.h"
#include "runtime/physics/rigidbody.h"

using rt::Vector3;

namespace {

// Finds the marker among the root and its children, inactive ones included, and returns the
// Rigidbody on the marker's own object; null when the marker or its body is missing, so callers
// have to test the result.
template <class Tag>
rt::Rigidbody* BodyOf(const rt::Component* root) {
  auto* tag = root->GetComponentInChildren<Tag>(true);
  return tag ? tag->template GetComponent<rt::Rigidbody>() : nullptr;
}

void PlayRandom(rt::AudioSource* src, const std::vector<rt::Ref<rt::AudioClip>>& clips) {
  if (!src || clips.empty()) return;
  // Relies on the integer Range leaving out its upper bound: 3 clips give an index of 0 to 2.
  auto& clip = clips[size_t(rt::Random::Range(0, int(clips.size())))];
  if (clip) src->PlayOneShot(clip.get(), Settings::EffectVolume());
}

// False if any component is NaN or infinite. The joint builder uses it because one such number in
// an anchor would spread to the bodies the joint ties together.
bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

FireJoyStick* FireControl() { return FireJoyStick::ins(); }

// The hand in the pose of the weapon's grip (its first child), as if the hand had taken the grip's
// pose: the weapon comes to the hand rather than the hand to the weapon. A hand set down up to a
// unit away from its forearm would open the arm's joints that far, and their pull back would fling
// the arm; the weapon's hold forces bring it to the aim marker through the hand joint instead.
void PlaceInHand(rt::Transform* gun, rt::Transform* hand) {
  const rt::Transform* grip = gun->GetChild(0);
  const rt::Quaternion gripInGun = rt::Quaternion::Inverse(gun->rotation()) * grip->rotation();
  const Vector3 gripOffset = rt::Quaternion::Inverse(gun->rotation()) * (grip->position() - gun->position());
  // Solves turn * gripInGun = hand rotation, so that the grip, not the weapon's origin, ends up in
  // the hand. Without any rotation, a grip 0.3 ahead of the origin and a hand at z = 5 put the
  // weapon at z = 4.7.
  const rt::Quaternion turn = hand->rotation() * rt::Quaternion::Inverse(gripInGun);
  gun->SetPositionAndRotation(hand->position() - turn * gripOffset, turn);
}

// The grab: the weapon is laid on the aim marker and the right hand pulled to it for at most 20
// physics steps, then the hand takes the grip's pose and is jointed to the weapon.
rt::Routine GrabRoutine(rt::Ref<PlayerAggress> self) {
  for (int step = 0; step < 20; ++step) {
    // The reference is read again after each wait because the fighter can be destroyed between
    // physics steps.
    PlayerAggress* a = self.get();
    if (!a) co_return;
    ArmedForcesGun* gun = a->attachedArmed();
    rt::Rigidbody* body = a->weaponRigidbody.get();
    rt::Rigidbody* hand = a->bodyRHand.get();
    // Leaves the loop when the hand is within 1 unit or a part is gone; the parts are therefore
    // looked up and tested again below.
    if (!gun || !body || !hand || Vector3::Distance(body->position(), hand->position()) <= 1) break;
    if (rt::Transform* aim = a->miaTargetTransform.get())
      gun->transform()->SetPositionAndRotation(aim->position(), aim->rotation());
    // The pull grows with distance: 2 units away, with a step of 0.02 s, it is 2 * 50000 * 0.02 =
    // 2000, whatever the hand's mass.
    hand->AddForce((body->position() - hand->position()) * 50000 * rt::Time::deltaTime(), rt::ForceMode::Acceleration);
    co_await rt::WaitForFixedUpdate{};
  }
  PlayerAggress* a = self.get();
  if (!a) co_return;
  ArmedForcesGun* gun = a->attachedArmed();
  rt::Rigidbody* hand = a->bodyRHand.get();
  if (!gun || !hand || gun->transform()->childCount() == 0) co_return;
  PlaceInHand(gun->transform(), hand->transform());
  a->configurableBinded = a->GenConfiguarbleJointBindedForPickUpWeapon(hand, a->weaponRigidbody.get());
}

// Room kept for every fighter's next pick-up, enough for a busy arena, made at load rather than at
// the first pick-up mid-fight.
std::vector<WeaponArmer*> g_pickUpArmers = [] {
  std::vector<WeaponArmer*> room;
  room.reserve(32);
  return room;
}();

}  // namespace

ScreenShocker* PlayerAggress::socker() const { return ScreenShocker::ins(); }

void PlayerAggress::Awake() {
  if (auto* helper = GetComponentInChildren<TagPlayerAimHelper>(true)) miaTargetTransform2 = helper->transform();
  audioSource = GetComponentInChildren<rt::AudioSource>(true);
  bodyLPalm = BodyOf<TagPlayerLeftHand>(this);
  bodyRHand = BodyOf<TagPlayerRightHand>(this);
  // The body used for kicks is the left knee's, despite the member's name. It is assigned only
  // when found, so a missing tag doesn't overwrite a value already there.
  if (rt::Rigidbody* knee = BodyOf<TagPlayerLeftKnee>(this)) bodyLFoot = knee;
  if (auto* aim = GetComponentInChildren<TagPlayerAim>(true)) miaTargetTransform = aim->transform();
  info = GetComponent<PlayerInfo>();
  allArmer = GetComponentInChildren<TagPlayerWeapons>(true);
  player = GetComponent<PlayerRootScript>();
  torsoRigidbody = BodyOf<TagPlayerTorso>(this);
  // Room for what one punch touches (every part of three others) and the punches under way, so
  // a fight does not grow them.
  hasUsedTargetRigidbodySet.reserve(64);
  // A pick-up walks the new weapon's colliders and transforms, a shot its bullet's simulators:
  // their lists are made with the fighter, not at the first pick-up or shot mid-fight.
  rt::ComponentsInChildren<rt::Collider>::Prime();
  rt::ComponentsInChildren<rt::Transform>::Prime();
  rt::ComponentsInChildren<BallisticSimulater>::Prime();
  hasUsedTargetPlayersSet.reserve(8);
  _dopunch.reserve(8);
  // Stamps run on pooled processors (one pool for all fighters), each with its own copy of the
  // stamp curve: four more per fighter made now with the curve's room and given back, so a
  // fight's stamps make none (taking only four would hand the same four to every fighter).
  std::vector<std::shared_ptr<DoPunchProcessor>> warm(size_t(Base::ObjectPool<DoPunchProcessor>::Reserve() + 4));
  // All processors are held at once and given back in a second loop; recycling inside this one
  // would let Alloc hand out the same processor again.
  for (auto& p : warm) {
    p = DoPunchProcessor::Alloc();
    p->curve = stampHitSpline;
  }
  for (auto& p : warm) DoPunchProcessor::Recycle(p);
  if (ConfigLoader* loader = ConfigLoader::ins()) {
    if (auto* general = loader->GetConfig<ConfigGeneral>()) {
      stampHitTimeAdded = general->PunchCd;
      // Multiplies the value in place, so this may run only once per fighter; without a loaded
      // config both values stay as the template and the class set them.
      stampingHitStrength *= general->PunchForceFactorAttacter;
    }
  }
}

void PlayerAggress::OnDestroy() {
  // The pool is shared by all fighters, so strikes still under way go back to it rather than
  // vanish with this one.
  for (auto& p : _dopunch) DoPunchProcessor::Recycle(p);
  _dopunch.clear();
}

bool PlayerAggress::IsLocal() const {
  PlayerRootScript* p = player.get();
  return p && p == PlayerRootScript::self();
}

ArmedForcesGun* PlayerAggress::attachedArmed() const { return _attachedArmed.get(); }

// The event fires for a null gun too, so listeners hear of both taking and losing a weapon. State
// they read has to be set before this call.
void PlayerAggress::SetAttachedArmed(ArmedForcesGun* gun) {
  _attachedArmed = gun;
  WeaponChangeEvent.Invoke();
}

// Weapon indices start at 1 and template indices at 0: index 3 asks for template 2. Index 0 means
// bare hands and has no template, and without a loader every index is refused.
bool PlayerAggress::HasWeaponTemplate(int i) {
  WeaponsLoader* loader = WeaponsLoader::ins();
  return loader && i > 0 && loader->LoadPlayer(i - 1) != nullptr;
}

void PlayerAggress::Update() {
  PlayerInfo* in = info.get();
  // The timers stand still and the weapon isn't held up until timeForPlayerDropFromSky has reached
  // 0, or while there is no info.
  if (in && in->timeForPlayerDropFromSky >= 0) {
    const float d = rt::Time::deltaTime();
    timeLeft += d;
    timeStampRun += d;
    timeStampingHitLeft += d;
    if (miaTargetTransform2) aimTargetForwardNormal = miaTargetTransform2->forward();
    HoldWeapon();
  }
  if (IsLocal()) PollFireControl();
}

// Acts like a spring: the force grows with the distance between the weapon's centre of mass and a
// point 0.05 ahead of the aim marker, and each weapon brings its own stiffness for position and
// rotation.
void PlayerAggress::HoldWeapon() {
  ArmedForcesGun* gun = attachedArmed();
  rt::Rigidbody* body = weaponRigidbody.get();
  rt::Transform* aim = miaTargetTransform.get();
  if (!gun || !body || !aim) return;
  const float d = rt::Time::deltaTime();
  Vector3 fwd = aim->forward();
  Vector3 target = aim->position() + fwd * 0.05f;
  body->AddForce((target - body->worldCenterOfMass()) * gun->holdThisArmerNeededForceForV3Pos * d,
                 rt::ForceMode::Acceleration);
  Vector3 wf = gun->transform()->forward();
  // The cross product gives the axis that turns the weapon toward the aim, with a length equal to
  // the sine of the angle. At 30 degrees the factor is 0.5 * 30 = 15, at 90 degrees 1 * 90 = 90,
  // so small errors are corrected gently.
  body->AddTorque(Vector3::Cross(wf, fwd) * Vector3::Angle(wf, fwd) * gun->holdThisArmerNeededForceForV3Rot * d,
                  rt::ForceMode::Acceleration);
}

void PlayerAggress::PollFireControl() {
  FireJoyStick* f = FireControl();
  if (!f) return;
  ArmedForcesGun* gun = attachedArmed();
  if (!gun) {
    // Bare hands strike during a press once mDragTime passes 0.1, or on release with any time left
    // on it. The reset afterwards keeps the same press from being answered again next frame, even
    // if Attack's cooldown refused it.
    if ((f->mDown && f->mDragTime > 0.1f) || (!f->mDown && f->mDragTime > 0)) {
      Attack();
      f->ResetDragTime();
    }
    return;
  }
  if (gun->enableMultiShoot) {
    // A repeating gun starts once the press has lasted over 0.5. The drag time isn't reset here,
    // so Attack is called every frame and the gun's own cooldown sets the rate of fire.
    if (!f->mDown || !(f->mDragTime > 0.5f)) return;
    if (bulletNumLeft() > 0) {
      Attack();
      return;
    }
    // An empty gun is kept for just over 0.15 s of further pressing, about 10 frames at 60 per
    // second, before the drop is requested. Starting again from 0 spaces out repeated requests
    // while the weapon is still held.
    time_multi_shoot_delay_drop += rt::Time::deltaTime();
    if (time_multi_shoot_delay_drop > 0.15f) {
      time_multi_shoot_delay_drop = 0;
      DropWeapon(DropWeaponType::BulletUseOut);
    }
    return;
  }
  // Other weapons fire on release, so the player can aim during the press.
  if (!f->mDown && f->mDragTime > 0) {
    Attack();
    f->ResetDragTime();
  }
}

void PlayerAggress::FixedUpdate() {
  // The index moves on only when a strike is kept; erasing shifts the next one into the same
  // place.
  for (size_t k = 0; k < _dopunch.size();) {
    auto& p = _dopunch[k];
    bool keep = false;
    try {
      p->Advance();
      keep = p->IsRunning;
    } catch (const std::exception& e) {
      // A strike that throws is logged and then removed like a finished one, so it can't throw
      // again on each step or stop the others.
      rt::Debug::LogError(std::string("punch: ") + e.what());
    }
    if (keep) {
      ++k;
      continue;
    }
    // Recycled before the erase, because p refers to an element of the vector and would no longer
    // name this strike afterwards.
    DoPunchProcessor::Recycle(p);
    _dopunch.erase(_dopunch.begin() + std::ptrdiff_t(k));
  }
}

// The common entry for local input and for shots received from peers. shootStatus becomes 0 only
// when a gun fires; on the other paths the caller's value is left as it was, so it should be set
// beforehand.
void PlayerAggress::Attack(int& shootStatus) {
  PlayerRootScript* p = player.get();
  if (!p) return;
  const bool local = IsLocal();
  ArmedForcesGun* gun = attachedArmed();
  // Strikes and melee swings are announced at the end of this method; a gun is left out here and
  // gets its shot through WillAttackThisArmerInterface.
  const bool send = local && (!gun || !gun->isGun);
  if (gun) {
    // Another player's copy waits only half the cooldown, for example 0.2 s instead of 0.4 s, so a
    // shot whose message arrives a little early isn't swallowed. The local player and AI wait the
    // full time.
    const float interval = local || p->IsAI ? gun->timeForCountDown : gun->timeForCountDown * 0.5f;
    if (!(timeLeft > interval)) return;
    if (bulletNumLeft() >= 1) {
      timeLeft = 0;
      switchChangeAtk = true;
      if (gun->isGun) {
        // The local player, and an AI on the host, shoot from their own aim, so the vectors are
        // zero. Elsewhere the shot is replayed from the position and direction stored by
        // SyncAttackShoot.
        if (local || (p->IsAI && BattleServer::IsHost()))
          gun->WillAttackThisArmerInterface(false, Vector3::zero, Vector3::zero);
        else
          gun->WillAttackThisArmerInterface(true, mNetShootPosition, mNetShootDirection);
        shootStatus = 0;
        UseBulletOne();
        return;
      }
      gun->PlaySoundOneShot();
      const float f = gun->forUseageRangeForceFactor;
      const Vector3 fwd = miaTargetTransform ? miaTargetTransform->forward() : Vector3::forward;
      // Pushes a skating fighter along z with the swing: facing +z with a factor of 2 and a frame
      // of 0.02 s gives 1 * 2 * 10 / 0.02 = 1000.
      if (SkatingWidget* w = p->mSkatingWidget.get()) w->SetDisplacementFactor(fwd.z * f * 10 / rt::Time::deltaTime());
      // The weapon takes the larger share and the torso follows: a factor of 10 gives multipliers
      // 1 and 0.4. Only the weapon's strike asks for the alive check, since the weapon can be
      // destroyed mid-swing while the torso stays with the fighter.
      DoStamping(gun->atached.get(), f * 0.1f, gun->timeForUseageRange, gun->splineData, true);
      DoStamping(torsoRigidbody.get(), f * 0.04f, gun->timeForUseageRange, gun->splineData, false);
      if (PlayerRendererTrailer* trail = gun->trailer.get()) trail->Trail(p, p->LinesVisible());
      UseBulletOne();
    }
  } else {
    // Two timers must both have run out: the short gap since the last attack, 0.3 s for the local
    // player and 0.1 s for others, and the punch cooldown.
    if (!(timeLeft > (local ? 0.3f : 0.1f)) || !(timeStampingHitLeft > 0)) return;
    switchChangeAtk = true;
    Stamping();
    timeLeft = 0;
    // Set below zero and counted up in Update: with a cooldown of 0.5 the next punch has to wait
    // until more than 0.5 s has been added.
    timeStampingHitLeft = -stampHitTimeAdded;
  }
  if (send && BattleServer::IsNetwork() && p->syncPlayer) p->syncPlayer->SendPlayerAttack(Vector3::zero, Vector3::zero);
}

void PlayerAggress::FirePressUp() {
  ArmedForcesGun* gun = attachedArmed();
  // Gives a repeating gun a shot on release, which a press shorter than the 0.5 limit in
  // PollFireControl wouldn't get. Other weapons already fire on release there and would otherwise
  // fire twice.
  if (gun && gun->enableMultiShoot) Attack();
}

// True only when an empty weapon is in hand and its drop has been requested; bare hands count as
// false.
bool PlayerAggress::CheckBullet() {
  if (!attachedArmed() || bulletNumLeft() > 0) return false;
  DropWeapon(DropWeaponType::BulletUseOut);
  return true;
}

void PlayerAggress::SyncAttackShoot(int, const Vector3& position, const Vector3& direction) {
  if (IsLocal() || !attachedArmed()) {
    rt::Debug::LogWarning(" recv fire pack but there has no weapon");
    return;
  }
  // Stored before Attack, which reads both when it replays the shot.
  mNetShootPosition = position;
  mNetShootDirection = direction;
  Attack();
}

// Attack calls this only with at least one bullet left, so the count doesn't go below 0. Every
// copy of the fighter counts, but only the local one updates the control's display.
void PlayerAggress::UseBulletOne() {
  SetBulletNumLeft(bulletNumLeft() - 1);
  ArmedForcesGun* gun = attachedArmed();
  if (!IsLocal() || !gun) return;
  if (FireJoyStick* f = FireControl()) f->SetBulletNum(bulletNumLeft(), gun->armrNumberOfbulletStartup);
}

void PlayerAggress::DoStamping(rt::Rigidbody* rig, float multiplier, float timeToPunch, const rt::AnimationCurve& curve,
                               bool check_rig_alive) {
  auto proc = DoPunchProcessor::Alloc();
  // The strike is queued before it starts; the list keeps it alive until FixedUpdate finds it
  // finished and recycles it.
  _dopunch.push_back(proc);
  proc->DoPunch(this, rig, multiplier, timeToPunch, curve, check_rig_alive);
}

void PlayerAggress::Stamping() {
  PlayerInfo* in = info.get();
  const float x = IsLocal() ? 0.8f : 1.0f;
  // Kicks instead of punching when one of the two time limits is met. For the local player both
  // shrink by 0.8, from 0.3 to 0.24 and from 0.4 to 0.32.
  if (in && (in->timeForPlayerTouchTerrained > 0.3f * x || in->timeIntervalForLastJump < 0.4f * x)) {
    DoStamping(bodyLFoot.get(), 3, timeStampHit, stampHitSpline, false);
    return;
  }
  // Left and right hand take turns. A kick returns earlier and doesn't change whose turn it is.
  DoStamping(justTarget ? bodyLPalm.get() : bodyRHand.get(), 3, timeStampHit, stampHitSpline, false);
  justTarget = !justTarget;
}

// Creates the loose weapon in the room or, offline in the menu, on the practice ground. Returns
// null when the request is refused or neither place exists, so callers must test before using the
// object.
rt::GameObject* PlayerAggress::SpawnWeaponObject(int weapon_index, int object_id) {
  // Indices and ids come from peers and spawns: a bad one spawns nothing.
  if (!HasWeaponTemplate(weapon_index) || object_id < 0) {
    rt::Debug::LogError("ignored weapon spawn index=" + std::to_string(weapon_index) +
                        " id=" + std::to_string(object_id));
    return nullptr;
  }
  if (MultiPlayerMgr* room = MultiPlayerMgr::ins()) return room->OnSpawnWeapon(weapon_index, object_id);
  // The menu's practice ground keeps its own free weapon.
  if (!BattleServer::IsNetwork() && SceneGameLogin::isInGameLogin)
    if (SceneGameLogin* ground = SceneGameLogin::ins()) return ground->OnSpawnWeapon(weapon_index);
  return nullptr;
}

// Only asks for the throw; SyncThrowWeapon does the work once the request comes back or, offline
// without a sync component, right away.
void PlayerAggress::ThrowWeapon() {
  PlayerRootScript* p = player.get();
  ArmedForcesGun* gun = attachedArmed();
  FireJoyStick* f = IsLocal() ? FireControl() : nullptr;
  if (!gun) {
    if (f) f->SetBulletVisible(false);
    return;
  }
  if (!p || WeaponId() < 0) return;
  const bool alive = info && !info->isNotAlive;
  // A living fighter can't throw the boss weapon, nor any weapon while flyAble is set. Once dead,
  // or without info, the throw goes ahead.
  if ((WeaponId() == ArmedForcesGun::Boss3v1WeaponId || p->flyAble) && alive) return;
  if (f) f->SetBulletVisible(false);
  const Vector3 position = gun->transform()->position();
  const Vector3 direction = miaTargetTransform ? miaTargetTransform->forward() : Vector3::forward;
  const bool networked = BattleServer::IsNetwork();
  int id = 0;
  if (!networked) {
    // Offline the room supplies the id of the loose weapon; in a networked match it is sent as 0.
    if (MultiPlayerMgr* room = MultiPlayerMgr::ins()) id = room->AutoGenSpawnIdBaseOnThisMap();
  }
  if (SyncablePlayer* sync = p->syncPlayer.get())
    sync->SendThrowWeapon(id, WeaponId(), position, direction);
  else if (!networked)
    SyncThrowWeapon(id, WeaponId(), position, direction);
}

void PlayerAggress::SyncThrowWeapon(int object_id, int weaponIndex, const Vector3& position, const Vector3& direction) {
  PlayerRootScript* p = player.get();
  if (!p) return;
  rt::GameObject* go = SpawnWeaponObject(weaponIndex, object_id);
  if (!go) return;
  go->transform()->SetPositionAndRotation(position, rt::Quaternion::LookRotation(direction, Vector3::up));
  if (weaponIndex != WeaponId()) rt::Debug::LogWarning("  weapon index error from host gen a new weapon when throw");
  PlayRandom(audioSource.get(), dropClips);
  if (auto* body = go->GetComponent<rt::Rigidbody>()) {
    // The limit on spin is set before the torque, so that the 10.01 added below fits under it.
    body->SetMaxAngularVelocity(30);
    // A velocity change ignores mass, so a heavy weapon gains the same 35 units per second as a
    // light one.
    body->AddForce(direction.normalized() * 35, rt::ForceMode::VelocityChange);
    body->AddTorque(Vector3::right * 10.01f, rt::ForceMode::VelocityChange);
    body->SetDrag(0.5f);
  }
  // The recoil is read from the held weapon's mass, so this must come before GiveupArm. Throwing
  // toward +z with a mass of 2 and a frame of 0.02 s gives 2 * -3 / 0.02 = -300, a push backward.
  if (SkatingWidget* w = p->mSkatingWidget.get(); w && weaponRigidbody)
    w->SetDisplacementFactor(direction.normalized().z * weaponRigidbody->mass() * -3 / rt::Time::deltaTime());
  const int layer = info ? info->layer : go->layer();
  if (auto* armer = go->GetComponent<WeaponArmer>()) {
    armer->SetThrowThisArmer(p, layer);
    armer->canbeArmer = WeaponArmer::DEFAULT_CANBEPICKUP_TIME;
  }
  // The weapon passes through its thrower until its colliders return to the weapons layer.
  for (auto* c : rt::ComponentsInChildren<rt::Collider>(go, true)) c->gameObject()->SetLayer(layer);
  // Placed after everything that still needs the held weapon: the index comparison and the mass
  // for the recoil.
  GiveupArm();
  // Swings the empty hand after the weapon with a multiplier of 1, against 3 for a punch.
  if (bodyRHand) DoStamping(bodyRHand.get(), 1, timeStampHit, stampHitSpline, false);
  timeLeft = 0;
  if (ScreenShocker* shaker = socker(); shaker && miaTargetTransform)
    shaker->PostShock(miaTargetTransform->forward() * 0.3f);
}

// Sends a request and changes nothing here; the weapon leaves the hand when one of the
// SyncDropWeapon methods runs. Without a sync component or a weapon it does nothing.
void PlayerAggress::DropWeapon(DropWeaponType type) {
  PlayerRootScript* p = player.get();
  SyncablePlayer* sync = p ? p->syncPlayer.get() : nullptr;
  ArmedForcesGun* gun = attachedArmed();
  if (!p || !sync || !gun || WeaponId() < 0) return;
  switch (type) {
    case DropWeaponType::BulletUseOut:
    case DropWeaponType::NotSpawn:
      sync->SendDropWeapon(int(type));
      return;
    case DropWeaponType::SpawnNew: {
      int id = 0;
      if (!BattleServer::IsNetwork()) {
        if (MultiPlayerMgr* room = MultiPlayerMgr::ins()) id = room->AutoGenSpawnIdBaseOnThisMap();
      }
      // Only this type carries an id, an index and a position, since it leaves a new loose weapon
      // in the world.
      sync->SendDropWeapon(int(type), id, WeaponId(), gun->transform()->position());
      return;
    }
  }
  // Reached only for a value outside the three cases, as each of those returns.
  rt::Debug::LogError("unsuport DropWeapon type " + std::to_string(int(type)));
}

// A dropped weapon leaves upward, spinning, marked as dropped by this character.
void PlayerAggress::Toss(rt::GameObject* go) {
  if (auto* body = go->GetComponent<rt::Rigidbody>()) {
    // The higher limit makes room for the spin of 50 given below.
    body->SetMaxAngularVelocity(100);
    body->AddForce(Vector3::up * 25, rt::ForceMode::VelocityChange);
    body->AddTorque(Vector3::right * 50, rt::ForceMode::VelocityChange);
  }
  if (auto* armer = go->GetComponent<WeaponArmer>()) armer->SetDropThisArmer(player.get());
}

// The drop that leaves a loose weapon behind. If none can be spawned, the method returns first and
// the fighter keeps the held one.
void PlayerAggress::SyncDropWeapon(int object_id, int weapon_index, const Vector3& position) {
  rt::GameObject* go = SpawnWeaponObject(weapon_index, object_id);
  if (!go) return;
  go->transform()->SetPositionAndRotation(position, rt::Quaternion::Euler(0, 1, 0));
  Toss(go);
  GiveupArm();
}

// The drop that leaves nothing to pick up. The husk is optional: without a template or an aim
// marker the weapon is simply given up.
void PlayerAggress::SyncDropWeapon() {
  ArmedForcesGun* gun = attachedArmed();
  if (!gun) return;
  WeaponsLoader* loader = WeaponsLoader::ins();
  const int id = WeaponId();
  rt::GameObject* copy = loader && id > 0 ? loader->LoadPlayer(id - 1, nullptr, false) : nullptr;
  if (copy && miaTargetTransform) {
    // A falling husk, for show only.
    const Vector3 aim = miaTargetTransform->position();
    const Vector3 e = gun->transform()->eulerAngles();
    // Starts the husk with x = 0 in place of the marker's x, 0.3 behind the aim; the constraint
    // set below then keeps it from drifting sideways along x.
    copy->transform()->SetPositionAndRotation(Vector3(0, aim.y, aim.z) - miaTargetTransform->forward() * 0.3f,
                                              rt::Quaternion::Euler(0, e.y, e.z));
    // Removed at once rather than at the end of the frame, so the copy never acts as a weapon or
    // deals a hit.
    for (auto* c : copy->GetComponentsInChildren<ArmedForcesGun>(true)) rt::Object::DestroyImmediate(c);
    for (auto* c : copy->GetComponentsInChildren<RigidbodiesBodyUnit>(true)) rt::Object::DestroyImmediate(c);
    for (auto* c : copy->GetComponentsInChildren<PlayerStampingHit>(true)) rt::Object::DestroyImmediate(c);
    if (auto* body = copy->GetComponent<rt::Rigidbody>()) {
      body->SetUseGravity(true);
      body->SetIsKinematic(false);
      body->SetConstraints(rt::RigidbodyConstraints::FreezePositionX);
      body->SetDrag(0);
      body->SetMaxAngularVelocity(100);
      body->AddTorque(Vector3::right * 20, rt::ForceMode::VelocityChange);
    }
    // Without colliders the husk falls through the ground and touches nobody until it is destroyed
    // 10 seconds later.
    for (auto* c : copy->GetComponentsInChildren<rt::Collider>(true)) c->SetEnabled(false);
    rt::Object::Destroy(copy, 10);
  }
  GiveupArm();
}

void PlayerAggress::SyncPlayerDropWeapon(int weaponIndex, int syncId, const Vector3& position,
                                         const Vector3& rotation) {
  rt::GameObject* go = SpawnWeaponObject(weaponIndex, syncId);
  if (!go) return;
  go->transform()->SetPositionAndRotation(position, rt::Quaternion::Euler(rotation));
  Toss(go);
  // Unlike the other drops this one can arrive for a fighter with empty hands, so releasing the
  // weapon is conditional.
  if (attachedArmed()) GiveupArm();
}

void PlayerAggress::SyncWeaponPickUp(int index, int id) {
  // The index comes from the server or a spawn: one without a template arms nothing.
  if (!HasWeaponTemplate(index)) {
    rt::Debug::LogError("ignored weapon pick up of unknown weapon index " + std::to_string(index));
    return;
  }
  // Despite the message the pick-up goes on, and AssignArmer replaces the held weapon.
  if (attachedArmed()) rt::Debug::Log("has weapon ignore weapon pick up");
  WeaponArmer* found = nullptr;
  std::vector<WeaponArmer*>& armers = g_pickUpArmers;
  rt::FindObjectsOfType(armers);
  for (auto* armer : armers)
    if (armer->SpawnId == id) {
      found = armer;
      break;
    }
  // Clearing keeps the reserved room but drops the pointers, which would otherwise outlive the
  // destroyed pick-up.
  armers.clear();
  if (found)
    rt::Object::Destroy(found->gameObject());
  else
    rt::Debug::LogWarning("can not find WeaponPickUp id=" + std::to_string(id));
  AssignArmer(index);
}

void PlayerAggress::AssignArmer(int i, rt::GameObject*) {
  if (ArmedForcesGun* held = attachedArmed()) {
    rt::Object::Destroy(held->gameObject());
    SetAttachedArmed(nullptr);
  }
  // Index 3 uses template 2. Index 0 is accepted here and uses template 0, for which the id stored
  // below becomes 1, the same as for index 1.
  const int templateIndex = i > 0 ? i - 1 : i;
  rt::Transform* rack = allArmer ? allArmer->transform() : transform();
  rt::GameObject* weapon = nullptr;
  if (WeaponsLoader* loader = WeaponsLoader::ins()) {
    weapon = loader->LoadPlayer(templateIndex, rack, false);
  } else if (allArmer && templateIndex >= 0 && templateIndex < rack->childCount()) {
    weapon = rt::Object::Instantiate(rack->GetChild(templateIndex)->gameObject(), rack, false);
    if (weapon) weapon->SetActive(true);
  }
  ArmedForcesGun* gun = weapon ? weapon->GetComponent<ArmedForcesGun>() : nullptr;
  if (!gun) {
    rt::Debug::LogError("Can not find weapon index =" + std::to_string(i));
    if (weapon) rt::Object::Destroy(weapon);
    return;
  }
  // In the menu scene each weapon gets this component once; the test avoids adding a second one to
  // a template that already has it.
  if (SceneGameLogin::isInGameLogin && !weapon->GetComponent<WeaponDestroyInLogin>())
    weapon->AddComponent<WeaponDestroyInLogin>();
  AssignNewArmed(gun, i);
  SetWeaponId(i > 0 ? i : i + 1);
  if (IsLocal()) {
    if (FireJoyStick* f = FireControl()) f->resetImage();
  }
  if (GuideMgr* guide = GuideMgr::ins()) guide->TriggerDrama(GuideTriggerType::PickWeapon);
}

void PlayerAggress::DestroyHandJoint() {
  // Destroyed immediately, so the old joint doesn't pull on the hand together with a new one made
  // in the same frame.
  if (rt::ConfigurableJoint* j = configurableBinded.get()) rt::Object::DestroyImmediate(j);
  configurableBinded.reset();
}

void PlayerAggress::AssignNewArmed(ArmedForcesGun* newer, int index) {
  if (!newer) return;
  if (ArmedForcesGun* old = attachedArmed(); old && old != newer) old->gameObject()->SetActive(false);
  // The joint still ties the hand to the old weapon, so it goes before the new one is activated.
  DestroyHandJoint();
  newer->gameObject()->SetActive(true);
  // Set before SetAttachedArmed, so listeners of the change event already find the new weapon's
  // body.
  weaponRigidbody = newer->GetComponent<rt::Rigidbody>();
  SetAttachedArmed(newer);
  const int layer = info ? info->layer : gameObject()->layer();
  newer->gameObject()->SetLayer(layer);
  // Every part of the weapon moves to the fighter's layer, since a collider on a child object goes
  // by that child's layer and not by the root's.
  for (auto* t : rt::ComponentsInChildren<rt::Transform>(newer, true)) t->gameObject()->SetLayer(layer);
  motivateFactor = 1;
  SetBulletNumLeft(newer->armrNumberOfbulletStartup);
  newer->weaponIndex = index;
  if (IsLocal()) {
    if (FireJoyStick* f = FireControl()) {
      f->SetBulletNum(bulletNumLeft(), newer->armrNumberOfbulletStartup);
      f->SetBulletVisible(true);
    }
  }
  // Comes last because the grab reads both the attached weapon and its body.
  GrabWeapon();
}

void PlayerAggress::GrabWeapon() {
  // A grab still under way would otherwise finish later and add a second joint.
  if (c_grab_weapon) StopRoutine(c_grab_weapon);
  c_grab_weapon = {};
  // A routine needs an active object to run on. For an inactive fighter the code below does the
  // whole grab at once.
  if (gameObject()->activeInHierarchy()) {
    c_grab_weapon = StartRoutine(GrabRoutine(this));
    return;
  }
  ArmedForcesGun* gun = attachedArmed();
  rt::Rigidbody* hand = bodyRHand.get();
  if (!gun) return;
  if (miaTargetTransform)
    gun->transform()->SetPositionAndRotation(miaTargetTransform->position(), miaTargetTransform->rotation());
  if (!hand || gun->transform()->childCount() == 0) return;
  rt::Transform* grip = gun->transform()->GetChild(0);
  // Here the hand moves to the weapon's grip, the reverse of PlaceInHand, which the routine uses.
  hand->transform()->SetPositionAndRotation(grip->position(), grip->rotation());
  configurableBinded = GenConfiguarbleJointBindedForPickUpWeapon(hand, weaponRigidbody.get());
}

// Builds the joint on the hand's object and returns it for the caller to keep, since
// DestroyHandJoint can remove only the joint held in configurableBinded. Returns null if either
// body is missing.
rt::ConfigurableJoint* PlayerAggress::GenConfiguarbleJointBindedForPickUpWeapon(rt::Rigidbody* startRig,
                                                                                rt::Rigidbody* endRig) {
  if (!startRig || !endRig) return nullptr;
  auto* j = startRig->gameObject()->AddComponent<rt::ConfigurableJoint>();
  // Locking the three linear axes fixes the weapon to the anchor point, while rotation is left to
  // the angular limits.
  j->SetXMotion(rt::ConfigurableJointMotion::Locked);
  j->SetYMotion(rt::ConfigurableJointMotion::Locked);
  j->SetZMotion(rt::ConfigurableJointMotion::Locked);
  j->SetAngularXMotion(rt::ConfigurableJointMotion::Limited);
  j->SetAngularYMotion(rt::ConfigurableJointMotion::Limited);
  j->SetAngularZMotion(rt::ConfigurableJointMotion::Limited);
  const rt::SoftJointLimit limit{-31.1f, 0, 0};
  j->SetLowAngularXLimit(limit);
  j->SetHighAngularXLimit(limit);
  j->SetAngularYLimit(limit);
  j->SetAngularZLimit(limit);
  const Vector3 weaponAt = endRig->position();
  if (!Finite(weaponAt)) rt::Debug::LogError("AttachHand physic error 1");
  // The anchor is in the hand's local space, so the weapon's world position has to be converted
  // first; the joint then holds where the weapon is now.
  const Vector3 anchor = startRig->transform()->InverseTransformPoint(weaponAt);
  // A bad anchor is reported and left out, so the joint keeps its default one.
  if (Finite(anchor))
    j->SetAnchor(anchor);
  else
    rt::Debug::LogError("AttachHand physic error 2");
  j->SetConnectedBody(endRig);
  return j;
}

// Empties the hands and also works when nothing is held. The weapon id is cleared on every copy of
// the fighter, while the aimers and the fire control are touched only for the local player.
void PlayerAggress::GiveupArm() {
  if (ArmedForcesGun* gun = attachedArmed()) {
    // Called while the weapon is still attached, so the gun can undo its own state before it is
    // destroyed.
    gun->OnDisarm();
    if (auto* body = gun->GetComponent<rt::Rigidbody>()) body->SetIsKinematic(false);
    rt::Object::Destroy(gun->gameObject());
  }
  motivateFactor = 1.01f;
  SetAttachedArmed(nullptr);
  DestroyHandJoint();
  PlayerRootScript* p = player.get();
  const bool local = IsLocal();
  if (local && p && p->weaponAimer && p->configWeaponAimer) p->weaponAimer->SetVisible(false);
  SetWeaponId(0);
  if (!local) return;
  if (FireJoyStick* f = FireControl()) {
    f->resetImage();
    f->SetBulletVisible(false);
  }
  if (p) p->SetThrowAimerVisible(false);
}
