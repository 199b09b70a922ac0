/*
 * Moves a bullet through the y-z plane in fixed steps and looks for what it struck on the way.
 * Init sets owner, place and heading, OnStarted readies the object, and each Step calls Fly, which
 * moves first and then casts along the path just covered. A hit passes Takes and then Offer, which
 * asks the collision checker; the plain bullet is destroyed once a hit counts, while the extended
 * one tells its listeners and lives on. The photon cannon replaces the flight with a timed search
 * along three rays. OnEnded leaves the end effects behind.
 */
#include "combat/weapons/ballistic_simulater.h"

#include <algorithm>
#include <cmath>

#include "app/scene/destroy_when_scene_changed.h"
#include "characters/body/player_root_script.h"
#include "characters/combat/player_info.h"
#include "combat/audio/audio_mgr.h"
#include "foundation/config/const.h"
#include "runtime/audio/audio.h"
#include "combat/weapons/ballistic_collision_checker.h"
#include "game/core/game_mgr.h"
#include "characters/body/tags.h"
#include "combat/effects/destroy_after_time.h"
#include "maps/level/level_markers.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/template.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/particle_system.h"
#include "runtime/render/renderer.h"
#include "foundation/pools/physics_common.h"

using rt::Vector3;

// The sideways position is dropped and a zero direction leaves the rotation as it is. The attacker
// is looked up on the owner's root, so the owner may be any object below the character.
void BallisticSimulater::Init(rt::GameObject* owner, const Vector3& position, const Vector3& direction) {
  ownner = owner;
  rt::Transform* t = transform();
  t->SetPosition(Vector3(0, position.y, position.z));
  if (!donotSimulateWithRot && direction != Vector3::zero)
    t->SetRotation(rt::Quaternion::LookRotation(direction.normalized(), Vector3::up));
  mask = kAllLayers;
  damager = owner ? owner->transform()->root()->GetComponent<PlayerRootScript>() : nullptr;
}

// For a bullet that already sits in place inside another object: owner, mask and attacker are set,
// position and rotation are left alone.
void BallisticSimulater::InitInChild(PlayerRootScript* who) {
  ownner = who ? who->gameObject() : nullptr;
  mask = kAllLayers;
  damager = who;
}

void BallisticSimulater::CopyBaseMemberFromOther(const BallisticSimulater& other) {
  ownner = other.ownner;
  damager = other.damager;
}

// Chooses where the start check in Fly begins. For a start type other than the two handled here,
// pos_start keeps its value.
void BallisticSimulater::SetStartPosition() {
  if (_RaycastStartType == RaycastStartType::Self) {
    pos_start = transform()->position();
    return;
  }
  if (_RaycastStartType != RaycastStartType::RightHand) return;
  PlayerRootScript* shooter = damager.get();
  TagPlayerRightHand* hand = shooter ? shooter->rightHand.get() : nullptr;
  // Without a shooter or a hand the bullet's own position serves, and no layer is taken out of the
  // mask.
  if (!hand) {
    pos_start = transform()->position();
    return;
  }
  pos_start = hand->transform()->position();
  // The check from the hand must not find the shooter's own body.
  mask_except_myself &= ~(1 << shooter->transform()->root()->gameObject()->layer());
}

// Must run before SetStartPosition: it resets mask_except_myself to the full mask, which would put
// the shooter's layer back in.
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
  // Settings of 0.1 s or less count as not set and give 180 s, so a bullet that strikes nothing
  // still goes away.
  DestroyAfterTime::Set(go, secondToDestroyAfter > 0.1f ? secondToDestroyAfter : 180);
  EnterPlane();
  collisionChecker = GetComponent<BallisticCollisionChecker>();
  // Detached with its world pose kept, so the bullet no longer moves with the weapon or hand it
  // was created under.
  transform()->SetParent(nullptr, true);
  SetStartPosition();
  // Fly sets the position itself. The body is made kinematic and the gravity script removed so
  // that nothing else moves the bullet or adds a second fall.
  if (rt::Rigidbody* body = GetComponent<rt::Rigidbody>()) body->SetIsKinematic(true);
  if (auto* gravity = GetComponent<RawGravityTransformDown>()) rt::Object::Destroy(gravity);
}

// Sets no lifetime and does not detach the object, unlike the base. The trail and the body are
// cached for Init to reset.
void BallisticSimulaterExtra::OnStarted() {
  EnterPlane();
  collisionChecker = GetComponent<BallisticCollisionChecker>();
  SetStartPosition();
  mTrailRenderer = GetComponent<rt::TrailRenderer>();
  mRigidbody = GetComponent<rt::Rigidbody>();
}

// Clears what a previous flight left behind, so the same object can be launched again.
void BallisticSimulaterExtra::Init(rt::GameObject* owner, const Vector3& position, const Vector3& direction) {
  BallisticSimulater::Init(owner, position, direction);
  // Cleared after the base has moved the object; otherwise the trail would draw a streak from the
  // old place to the new one.
  if (rt::TrailRenderer* trail = mTrailRenderer.get()) trail->Clear();
  if (rt::Rigidbody* body = mRigidbody.get()) body->SetVelocity(Vector3::zero);
  preFrameTransformPos = position;
  HitFlag = 0;
  total_distance = 0;
  mCounterForRaycastStart = 0;
  // Needs the new position and attacker, so it follows the base Init.
  SetStartPosition();
  hit_first = {};
  hit_lastest = {};
}

// Counts frame time, not fixed steps. The collision checker reads it for its grace period after
// launch.
void BallisticSimulater::Update() { sinceLaunch += rt::Time::deltaTime(); }

namespace {

// Reach of the step's casts: rays both ways along the step and the 0.3 sphere forward.
rt::Bounds CastReach(const Vector3& from, const Vector3& dir, float len, float radius) {
  // The box is centred on the start and so covers both directions. A step of 2 along z with radius
  // 0.3 gives half sizes (0.3, 0.3, 2.3), thus a box of 0.6 by 0.6 by 4.6.
  const Vector3 half(std::fabs(dir.x) * len + radius, std::fabs(dir.y) * len + radius, std::fabs(dir.z) * len + radius);
  return rt::Bounds(from, 2 * half);
}

// The hit must have a transform; both callers test that first.
bool IsCharacter(const rt::RaycastHit& hit) { return hit.transform->root()->GetComponent<PlayerInfo>() != nullptr; }

}  // namespace

// There are two kinds of refusal. A plain false lets Fly go on to the start check's hit, while
// stop, set for the shooter's own body under ignoreSelf, ends the dispatch of this step.
bool BallisticSimulater::Takes(const rt::RaycastHit& hit, bool& stop) const {
  stop = false;
  if (!hit.transform || (donotSimulateWithChatacter && IsCharacter(hit))) return false;
  if (ignoreSelf && damager && hit.transform->root()->GetComponent<PlayerRootScript>() == damager.get()) {
    stop = true;
    return false;
  }
  return true;
}

bool BallisticSimulater::Offer(const rt::RaycastHit& hit) {
  BallisticCollisionChecker* checker = collisionChecker.get();
  // Without a checker, or when it refuses the hit, the bullet flies on through.
  if (!checker || !checker->HitObject(hit)) return false;
  rt::Object::Destroy(gameObject());
  return true;
}

// Does not destroy the bullet, which is what lets a bouncing projectile go on. The checker's own
// listeners run inside HitObject, so they hear of the hit before the simulator's do.
bool BallisticSimulaterExtra::Offer(const rt::RaycastHit& hit) {
  BallisticCollisionChecker* checker = collisionChecker.get();
  if (!checker || !checker->HitObject(hit)) return false;
  ExecuteHitEvent(hit);
  return true;
}

void BallisticSimulater::Step() { Fly(false); }

void BallisticSimulaterExtra::Step() {
  if (rt::Rigidbody* body = GetComponent<rt::Rigidbody>()) body->SetIsKinematic(true);
  if (auto* gravity = GetComponent<RawGravityTransformDown>()) rt::Object::Destroy(gravity);
  // Reset at each step, so the start check may run again in each of the first four steps.
  HitFlag = 0;
  Fly(true);
}

void BallisticSimulater::Fly(bool straight) {
  // An ended bullet may still see the rest of this frame's steps.
  if (gameObject()->IsDestroyQueued()) return;
  const float dt = rt::Time::fixedDeltaTime();
  rt::Transform* t = transform();
  if (straight) {
    // The straight flight takes its velocity from the current heading at each step, so turning the
    // transform steers it. The other flight reads the heading once and then carries its velocity
    // on.
    velocity = t->forward() * _params.speed;
  } else if (!has_init) {
    has_init = true;
    _params.dir = t->forward();
    velocity = t->forward() * _params.speed;
  }
  Vector3 p = t->position();
  p.x = 0;
  preFrameTransformPos = p;
  velocity.x = 0;
  Vector3 v = velocity;
  // Gravity changes the velocity before the move. With steps of 0.02 s and gravity 10, a level
  // ballistic shot falls at 0.2, 0.4 and 0.6 in its first three steps, a straight one at 0.2 in
  // each.
  if (_params.gravity > 0) {
    v.y -= dt * _params.gravity;
    // The straight flight drops only within this step.
    if (!straight) velocity.y = v.y;
  }
  const Vector3 next = p + dt * Vector3(0, v.y, v.z);
  _params.dir = next - p;
  t->SetPosition(next);
  ++mCounterForRaycastStart;
  // The buffer is shared between simulators; without this, a step that casts nothing would read
  // somebody else's hit.
  Hits[0] = HIT;

  const Vector3 d = next - preFrameTransformPos;
  const float L = d.magnitude();
  total_distance += L;
  if (total_distance > (straight ? BallisticSimulaterExtra::MAX_DISTANCE : MAX_DISTANCE)) {
    // Checked before the casts, so the step that passes the limit strikes nothing.
    rt::Object::Destroy(gameObject());
    return;
  }
  // A step that flew nowhere has no direction: its casts find nothing, and the dispatch still runs.
  normal = L > 0 ? d / L : Vector3::zero;
  const std::span<rt::RaycastHit> hits(Hits);

  // Start check: in its first steps the bullet may already be beyond something close to the muzzle
  // or hand. HitFlag is 0 while nothing is found, 1 while a hit is held, and 2 once that hit was
  // refused.
  if (HitFlag == 0 && mCounterForRaycastStart <= 4) {
    hit_first = HIT;
    const float back = Vector3::Distance(next, pos_start);
    // Both rays lie in this box (the one from the start, the one back along the step): with
    // nothing in it, neither can hit.
    rt::Bounds reach = CastReach(preFrameTransformPos, normal, L, 0);
    if (back > 0) reach.Encapsulate(CastReach(pos_start, normal, back, 0));
    if (rt::Physics::CheckBounds(reach, mask_except_myself)) {
      if (back > 0) rt::Physics::Raycast(pos_start, d, hit_first, back, mask_except_myself);
      // Second try, from the new position back over the step, for when the ray from the start met
      // nothing.
      if (!hit_first.transform) rt::Physics::Raycast(next, -d, hit_first, L, mask_except_myself);
    }
    if (hit_first.transform) HitFlag = 1;
  }
  // Reaches 2% past the step, so neighbouring steps overlap and a surface right at the joint is
  // not missed: a step of 0.5 is cast as 0.51.
  const float len = L * 1.02f;
  // The step's casts (both rays and the sphere) reach no further than this box: in open air one
  // broad-phase look stands in for all three.
  if (HitFlag != 1 && rt::Physics::CheckBounds(CastReach(preFrameTransformPos, normal, len, 0.3f), mask)) {
    // The thin ray comes first. From the second step on, an empty result is followed by a ray the
    // opposite way from the same point.
    int n = rt::Physics::RaycastNonAlloc(preFrameTransformPos, d, hits, len, mask);
    if (n == 0 && mCounterForRaycastStart >= 2)
      n = rt::Physics::RaycastNonAlloc(preFrameTransformPos, -d, hits, len, mask);
    if (n == 0) Hits[0] = HIT;
    // The wider sphere is a last resort: when the rays met nothing, or met a character that this
    // bullet is set to ignore. If it finds nothing either, the ignored character is dropped as
    // well.
    if (!Hits[0].transform || (donotSimulateWithChatacter && IsCharacter(Hits[0])))
      if (rt::Physics::SphereCastNonAlloc(preFrameTransformPos, 0.3f, d, hits, len, mask) == 0) Hits[0] = HIT;
  }

  // The dispatch reads this step's own result: another simulator's cast may follow in the shared buffer.
  const rt::RaycastHit struck = Hits[0];
  const rt::RaycastHit previous = hit_lastest;
  // Stored even when empty, so only hits in consecutive steps count as the same contact; after one
  // empty step the same collider is offered again.
  if (straight) hit_lastest = struck;
  bool stop = false;
  if (Takes(struck, stop)) {
    if (straight && previous.collider && struck.collider == previous.collider) return;
    if (Offer(struck)) return;
  } else if (stop) {
    return;
  }
  // While the start check holds a hit, the main casts were skipped and struck is empty, so this is
  // where that hit gets its turn.
  if (HitFlag == 1 && Takes(hit_first, stop)) {
    if (Offer(hit_first)) return;
    // Refused: the start check's hit is spent, and the main casts take over from the next step.
    HitFlag = 2;
    hit_first = HIT;
  }
}

void BallisticSimulater::OnEnded() {
  rt::Prefab* tpl = endEffect.get();
  GameMgr* game = GameMgr::ins();
  // Nothing new is created once the round is over or the game manager is gone.
  if (!tpl || !game || game->has_run_game_round_over) return;
  if (type != BulletType::None && type != BulletType::BlackHole && type != BulletType::Explosion3) return;
  rt::GameObject* copy = rt::Object::Instantiate(tpl, nullptr, false);
  if (!copy) return;
  if (type == BulletType::None) AudioMgr::PlayInGameSound(copy, &AudioClipList);
  copy->SetActive(true);
  copy->transform()->SetPosition(transform()->position());
  if (!copy->GetComponent<DestroyWhenSceneChanged>()) copy->AddComponent<DestroyWhenSceneChanged>();
  // Lifetimes are 30 s for None, 180 s for BlackHole and 3 s for Explosion3.
  DestroyAfterTime::Set(copy, type == BulletType::None ? 30.f : type == BulletType::BlackHole ? 180.f : 3.f);
  if (type == BulletType::None) {
    // The effect may itself contain bullets; they take over owner and attacker so that their hits
    // are credited to the same shooter.
    for (auto* sim : copy->GetComponentsInChildren<BallisticSimulater>(true)) sim->CopyBaseMemberFromOther(*this);
    return;
  }
  // The other two types carry the attacker in a keeper on the effect, added if the prefab has
  // none.
  auto* keeper = copy->GetComponent<TagDamagerKeeper>();
  if (!keeper) keeper = copy->AddComponent<TagDamagerKeeper>();
  keeper->damager = damager;
}

void BallisticSimulaterExtra::OnEnded() {
  // Listeners are dropped before the base leaves its end effect.
  hitEvent.Clear();
  BallisticSimulater::OnEnded();
}

int BallisticSimulaterExtra::AddHitEvent(HitListener listener) { return hitEvent.Add(std::move(listener)); }

void BallisticSimulaterExtra::RemoveHitEvent(int token) { hitEvent.Remove(token); }

void BallisticSimulaterExtra::ExecuteHitEvent(const rt::RaycastHit& hit) { hitEvent.Call(this, hit); }

// ---------------------------------------------------------------- model-leaving bullet

void BallisticSimulaterShot::OnEnded() {
  GameMgr* game = GameMgr::ins();
  rt::Prefab* node = parentNodeTransform.get();
  rt::Prefab* model = modelTransform.get();
  if (node && model && game && !game->has_run_game_round_over) {
    if (rt::GameObject* parent = rt::Object::Instantiate(node, nullptr, false)) {
      // The model hangs under the new node, so the push given to the node's body carries it along.
      if (rt::GameObject* copy = rt::Object::Instantiate(model, parent->transform(), false)) {
        copy->transform()->SetLocalPosition(Vector3::zero);
        copy->SetActive(true);
      }
      // The push acts along z only, with the sign of the heading: forward.z 0.8, speed 50 and
      // ratio 0.1 give a velocity change of 4.
      if (auto* body = parent->GetComponent<rt::Rigidbody>())
        body->AddForce(Vector3(0, 0, transform()->forward().z * speed * forceRatio), rt::ForceMode::VelocityChange);
    }
  }
  BallisticSimulater::OnEnded();
}

// ---------------------------------------------------------------- the beam

void BallisticSimulaterOfPhotonCannon::OnStarted() {
  BallisticSimulaterExtra::OnStarted();
  mTransform = transform();
  reuseRaycastHits = PhysicsCommon::GetReuseRaycastHits();
}

void BallisticSimulaterOfPhotonCannon::OnEnded() {
  if (reuseRaycastHits) PhysicsCommon::SetReuseRaycastHits(0);
  reuseRaycastHits.reset();
  BallisticSimulaterExtra::OnEnded();
}

// Starts the shot's clock. Phase 1 waits for the search, phase 2 waits to report it, and 0 is idle
// until the next Init.
void BallisticSimulaterOfPhotonCannon::Init(rt::GameObject* owner, const Vector3& position, const Vector3& direction) {
  BallisticSimulaterExtra::Init(owner, position, direction);
  if (rt::ParticleSystem* ps = delayShowEffectParticleSystem.get()) ps->Play();
  delaySearchMarkTime = rt::Time::fixedTime();
  timingPhase = 1;
}

// Does not fly at all. With delays of 0.5 s and 0.2 s and a start at 10.0, the search runs in the
// first step after 10.5; the clock restarts at that step, and the event follows once 0.2 s more
// have passed.
void BallisticSimulaterOfPhotonCannon::Step() {
  const float now = rt::Time::fixedTime();
  if (timingPhase == 1 && now > delaySearchMarkTime + delaySearchTime) {
    delaySearchMarkTime = now;
    timingPhase = 2;
    Search();
  } else if (timingPhase == 2 && now > delaySearchMarkTime + delayExecuteHitEventTime) {
    timingPhase = 0;
    ExecuteHitEvent(reported_);
  }
}

void BallisticSimulaterOfPhotonCannon::Search() {
  currentUnitHashSet.clear();
  // Emptied first, because the event fires later even if no ray met anything; listeners then get
  // an empty hit.
  reported_ = HIT;
  // A copy of the shared pointer keeps the buffer alive during the loop, even if a hit leads to
  // OnEnded and the member is reset.
  const std::shared_ptr<std::vector<rt::RaycastHit>> buffer = reuseRaycastHits;
  if (!buffer) return;
  rt::Transform* t = transform();
  const Vector3 f = t->forward();
  // Kept in normal as well, since the checker reads it to turn its hit effects.
  normal = Vector3(0, f.y, f.z).normalized();
  BallisticCollisionChecker* checker = collisionChecker.get();
  // Three parallel rays, at the beam's height and 0.2 and 0.5 above it, give the beam some
  // thickness.
  for (float raise : {0.f, 0.2f, 0.5f}) {
    const int n =
        rt::Physics::RaycastNonAlloc(t->position() + Vector3(0, raise, 0), normal, *buffer, 9999, searchUnitLayerMask);
    // A later ray overwrites an earlier one: if the first and the third both meet something, the
    // third ray's first entry is reported.
    if (n > 0) reported_ = (*buffer)[0];
    for (int i = 0; i < n; ++i) {
      // Taken by value, so the rest of the loop does not depend on the reused buffer.
      const rt::RaycastHit hit = (*buffer)[size_t(i)];
      rt::Transform* struck = hit.transform;
      if (!struck) continue;
      const int layer = struck->gameObject()->layer();
      const bool characterLayer = ConstLayers::IsCharacterLayer(layer);
      // Raised to the root so that two limbs of one character share one id; other objects count by
      // their own struck object.
      if (characterLayer) struck = struck->root();
      // Each character and each other object once per shot.
      if (!currentUnitHashSet.insert(struck->gameObject()->GetInstanceID()).second) continue;
      auto* character = characterLayer ? struck->GetComponent<PlayerRootScript>() : nullptr;
      if (character && ignoreSelf && character == damager.get()) continue;
      // The result is not used: the beam passes through what it strikes and deals with each
      // remaining hit in turn.
      if (checker) checker->HitObject(hit);
    }
  }
}

RT_TYPE(BulletType) { RT_ENUM_VALUES(t, BulletType, None, BlackHole, Explosion3); }
RT_TYPE(RaycastStartType) { RT_ENUM_VALUES(t, RaycastStartType, Self, RightHand); }

// dir is not registered, as Fly overwrites it with the step just flown.
RT_TYPE(BallisticSimulater::Param) {
  t.Field("gravity", &BallisticSimulater::Param::gravity);
  t.Field("speed", &BallisticSimulater::Param::speed);
}

// Owner, attacker and masks are not registered; they are set at launch.
RT_TYPE(BallisticSimulater, rt::ScriptBehaviour) {
  using B = BallisticSimulater;
  t.Field("_RaycastStartType", &B::_RaycastStartType);
  t.Field("type", &B::type);
  t.Field("ignoreSelf", &B::ignoreSelf);
  t.Field("donotSimulateWithRot", &B::donotSimulateWithRot);
  t.Field("donotSimulateWithChatacter", &B::donotSimulateWithChatacter);
  t.Field("secondToDestroyAfter", &B::secondToDestroyAfter);
  t.Field("_params", &B::_params);
  t.Field("endEffect", &B::endEffect);
  t.Field("AudioClipList", &B::AudioClipList);
}
RT_TYPE(BallisticSimulaterExtra, BallisticSimulater) {}
RT_TYPE(BallisticSimulaterShot, BallisticSimulater) {
  t.Field("parentNodeTransform", &BallisticSimulaterShot::parentNodeTransform);
  t.Field("modelTransform", &BallisticSimulaterShot::modelTransform);
  t.Field("forceRatio", &BallisticSimulaterShot::forceRatio);
}
RT_TYPE(BallisticSimulaterOfPhotonCannon, BallisticSimulaterExtra) {
  using P = BallisticSimulaterOfPhotonCannon;
  t.Field("searchUnitLayerMask", &P::searchUnitLayerMask);
  t.Field("searchDistance", &P::searchDistance);
  t.Field("delaySearchTime", &P::delaySearchTime);
  t.Field("delayExecuteHitEventTime", &P::delayExecuteHitEventTime);
  t.Field("delayShowEffectParticleSystem", &P::delayShowEffectParticleSystem);
}
