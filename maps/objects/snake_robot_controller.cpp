/*
 * Moves a physics-driven snake by adding forces to its rigid bodies each frame. Update wriggles
 * all the bodies, then either holds the current target through Hold or wanders through Roam and
 * searches for a new one. The search, the hold and the let-go timer share ateRigidbody and
 * eatedPlayer, and a hold needs both. In a network game the host's search passes its pick to
 * SyncableSnake; otherwise the search sets both references itself. The two follower classes place
 * visible parts beside chosen transforms.
 */
#include "maps/objects/snake_robot_controller.h"

#include <cmath>

#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "characters/combat/player_health.h"
#include "characters/combat/player_info.h"
#include "game/core/game_mgr.h"
#include "net/battle/battle_server.h"
#include "net/battle/multi_player_mgr.h"
#include "net/battle/syncable_player.h"
#include "net/battle/syncable_snake.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/math/random.h"
#include "runtime/physics/rigidbody.h"

RT_TYPE(SnakeSpawnType) { RT_ENUM_VALUES(t, SnakeSpawnType, Normal, Small); }
RT_TYPE(SnakeRobotController, rt::ScriptBehaviour) {
  using S = SnakeRobotController;
  t.Field("hpTime", &S::hpTime);
  t.Field("SpawnIndex", &S::SpawnIndex);
  t.Field("ownner", &S::ownner);
  t.Field("attachedAllRigidbodies", &S::attachedAllRigidbodies);
  t.Field("ateRigidbody", &S::ateRigidbody);
  t.Field("eatedPlayer", &S::eatedPlayer);
  t.Field("hasNotDamageTimer", &S::hasNotDamageTimer);
  t.Field("rigidbodyOfCenterInThisGameObject", &S::rigidbodyOfCenterInThisGameObject);
  t.Field("runableVelcityFactor", &S::runableVelcityFactor);
  t.Field("addedForApplyForceJustSkey", &S::addedForApplyForceJustSkey);
  t.Field("syncSnake", &S::syncSnake);
  t.Field("affectWildFactor", &S::affectWildFactor);
  t.Field("autoGenableV3", &S::autoGenableV3);
  t.Field("addedForApplyForceJustOnly", &S::addedForApplyForceJustOnly);
  t.Field("touchTime", &S::touchTime);
  t.Field("type", &S::type);
  t.Field("selfData", &S::selfData);
  t.Method("SyncNewTarget", &S::SyncNewTarget);
}
RT_TYPE(FollowSnakeBody, rt::ScriptBehaviour) {
  t.Field("target", &FollowSnakeBody::target);
  t.Field("offsetY", &FollowSnakeBody::offsetY);
}
RT_TYPE(FollowSnakeHead, rt::ScriptBehaviour) {
  t.Field("target", &FollowSnakeHead::target);
  t.Field("offsetY", &FollowSnakeHead::offsetY);
  t.Field("yy", &FollowSnakeHead::yy);
  t.Field("xx", &FollowSnakeHead::xx);
}

namespace {
// Prefers the body on the hip object itself and falls back to hipRig. Without a hip the result is
// null even when hipRig is set.
rt::Rigidbody* HipBody(PlayerRootScript* c) {
  if (!c || !c->hip) return nullptr;
  if (rt::Rigidbody* b = c->hip->GetComponent<rt::Rigidbody>()) return b;
  return c->hipRig.get();
}

// A character without info counts as not alive here, whereas Update goes on holding a target whose
// info is missing.
bool Alive(const PlayerRootScript* c) { return c && c->info && !c->info->isNotAlive; }

// A character the snake may go for: there, active, with a hip and alive.
bool Eligible(PlayerRootScript* c) { return c && c->gameObject()->activeInHierarchy() && c->hip && Alive(c); }

// Drops the depth axis, so that the bite reach and the pull direction depend on y and z only.
rt::Vector3 Flat(rt::Vector3 v) { return {0, v.y, v.z}; }
}  // namespace

// The base factor of 8182 ends up between about 7364 and 9000. The z component is left alone, so
// the bite clock keeps its starting value of 1.
void SnakeRobotController::Awake() {
  autoGenableV3.x = float(rt::Random::Range(0, 10));
  runableVelcityFactor *= rt::Random::Range(0.9f, 1.1f);
  selfData = GetComponent<PlayerInfo>();
  autoGenableV3.y = rt::Random::Range(0.25f, 2.0f);
}

// The order of the bodies gathered here matters: Update uses the list index as each body's phase
// in the wriggle. The owner is matched by luuid among the seated players; with no match ownner
// stays null and bites carry no owner.
void SnakeRobotController::Start() {
  syncSnake = GetComponent<SyncableSnake>();
  attachedAllRigidbodies.clear();
  for (rt::Rigidbody* b : GetComponentsInChildren<rt::Rigidbody>()) attachedAllRigidbodies.emplace_back(b);
  MultiPlayerMgr* room = MultiPlayerMgr::ins();
  if (!BattleServer::IsNetwork() || !room || !syncSnake) return;
  for (const auto& [seat, ref] : room->mSyncPlayers) {
    SyncablePlayer* s = ref.get();
    PlayerRootScript* c = s ? s->controller.get() : nullptr;
    if (c && c->info && c->info->luuid() == syncSnake->owner_uuid) {
      ownner = c;
      return;
    }
  }
}

// Sets both target references together, because Update needs the pair to enter Hold. A new target
// also gets a full let-go period; the bite clock is not touched.
void SnakeRobotController::SyncNewTarget(PlayerRootScript* controller) {
  if (!controller) {
    ateRigidbody = nullptr;
    eatedPlayer = nullptr;
    return;
  }
  ateRigidbody = HipBody(controller);
  eatedPlayer = controller;
  hasNotDamageTimer = 0;
}

void SnakeRobotController::Update() {
  rt::Rigidbody* centre = rigidbodyOfCenterInThisGameObject.get();
  if (!centre) return;
  const float dt = rt::Time::deltaTime();
  const float t = rt::Time::time();
  hpTime += dt;
  hasNotDamageTimer += dt;
  // Runs before the inert check below, so a target is let go on time even while the snake is not
  // alive.
  if (hasNotDamageTimer > kLetGoAfter) {
    ateRigidbody = nullptr;
    eatedPlayer = nullptr;
    hasNotDamageTimer = 0;
  }
  if (hpTime < 0.5f || (selfData && selfData->isNotAlive)) return;

  const float x = autoGenableV3.x, y = autoGenableV3.y;
  // Each body is one radian behind its neighbour in the list, which makes the motion travel along
  // the snake. The cosine minus 0.3 lies between -1.3 and 0.7, so with dt 0.02 the acceleration
  // runs from -78 to 42 and pulls downward on average.
  for (size_t i = 0; i < attachedAllRigidbodies.size(); ++i)
    if (rt::Rigidbody* b = attachedAllRigidbodies[i].get())
      b->AddForce(rt::Vector3::up * ((std::cos(y * (-15 * (t + x)) + float(i)) - 0.3f) * dt * 3000),
                  rt::ForceMode::Acceleration);

  PlayerRootScript* target = eatedPlayer.get();
  // Holding and roaming exclude each other: once the target dies, this fails and the same frame
  // already roams and searches.
  if (ateRigidbody && target && (!target->info || !target->info->isNotAlive)) {
    Hold(centre, dt);
    return;
  }
  Roam(centre, t, dt);
  if (BattleServer::IsNetwork())
    SearchAsHost(centre);
  else
    CheckIsNetwordFalseBite(centre);
}

// Chases along z at full strength and upward at half strength. There is no downward push, so a
// lower target is reached by gravity and the wriggle alone.
void SnakeRobotController::ApplyAddedToCenterRigidbody(rt::Rigidbody* centre, float dt) {
  const rt::Vector3 prey = ateRigidbody->position();
  const rt::Vector3 c = centre->position();
  if (prey.z < c.z)
    centre->AddForce(rt::Vector3::forward * dt * -runableVelcityFactor, type);
  else if (prey.z > c.z)
    centre->AddForce(rt::Vector3::forward * dt * runableVelcityFactor, type);
  if (prey.y > c.y) centre->AddForce(rt::Vector3::up * dt * runableVelcityFactor * 0.5f, type);
}

// Pulls the prey, not the snake. With dt 0.02 and both factors at 1, each of the two accelerations
// is 600: one along dir towards the centre, one straight down.
void SnakeRobotController::ApplySelfRigidbodyForce(const rt::Vector3& dir, float dt) {
  rt::Rigidbody* prey = ateRigidbody.get();
  prey->AddForce(dir * addedForApplyForceJustOnly * dt * 60000 * 0.5f, type);
  prey->AddForce(rt::Vector3::down * addedForApplyForceJustSkey * dt * 60000 * 0.5f, type);
}

void SnakeRobotController::Hold(rt::Rigidbody* centre, float dt) {
  ApplyAddedToCenterRigidbody(centre, dt);
  touchTime = 0.4f;
  const rt::Vector3 c = Flat(centre->position());
  const rt::Vector3 prey = Flat(ateRigidbody->position());
  // Out of reach the bite clock runs back towards zero instead of resetting, so a brief loss of
  // contact costs only the time it lasted.
  if (rt::Vector3::Distance(c, prey) >= affectWildFactor) {
    if (autoGenableV3.z > 0) autoGenableV3.z -= dt;
    return;
  }
  ApplySelfRigidbodyForce((c - prey).normalized(), dt);
  autoGenableV3.z += dt;
  PlayerRootScript* target = eatedPlayer.get();
  // The clock starts at 1, above the 0.4 limit, so a fresh snake that reaches its prey at once
  // bites in that first frame; later bites need more than 0.4 s of contact. Each bite restarts the
  // let-go timer, so a snake that keeps biting keeps its target.
  if (autoGenableV3.z > touchTime && target && target->info && target->info->controller) {
    if (PlayerHealth* health = target->info->controller->health.get()) {
      health->TakeDamage(ownner.get(), kBite);
      hasNotDamageTimer = 0;
    }
    autoGenableV3.z = 0;
  }
}

// The z force swings both ways with the snake's own phase and frequency. The upward one never
// turns negative, since cosine plus one lies in 0 to 2; with dt 0.02 and factor 8182 it peaks near
// 98.
void SnakeRobotController::Roam(rt::Rigidbody* centre, float t, float dt) {
  const float x = autoGenableV3.x, y = autoGenableV3.y;
  centre->AddForce(rt::Vector3::forward * std::cos((t + x) * y) * dt * 4000, rt::ForceMode::Acceleration);
  centre->AddForce(rt::Vector3::up * dt * (std::cos(t + 100 + x) + 1) * runableVelcityFactor * 0.3f,
                   rt::ForceMode::Acceleration);
}

void SnakeRobotController::SearchAsHost(rt::Rigidbody* centre) {
  GameMgr* mgr = GameMgr::ins();
  SyncableSnake* sync = syncSnake.get();
  // Clients other than the host leave here and keep roaming until SyncNewTarget gives them a
  // target.
  if (!BattleServer::IsHost() || !mgr) return;
  // Every character in range is sent in turn: the last one in list order stays the target.
  for (size_t i = 0; i < mgr->characterWhoIsNotDeath.size(); ++i) {
    PlayerRootScript* c = mgr->characterWhoIsNotDeath[i].get();
    if (!Eligible(c)) continue;
    // Measured in all three axes, unlike the bite reach; a hip at exactly 10 is out of range.
    if (rt::Vector3::Distance(centre->position(), c->hip->transform()->position()) >= kSearchRange) continue;
    eatedPlayer = c;
    hasNotDamageTimer = 0;
    if (sync) sync->SendNewTarget(c);
  }
}

// Sets the hip body directly, since no message follows, so Hold can begin on the next frame. With
// several characters in range the last one found wins.
void SnakeRobotController::CheckIsNetwordFalseBite(rt::Rigidbody* centre) {
  for (PlayerRootScript* c : rt::FindObjectsOfType<PlayerRootScript>()) {
    if (!Eligible(c)) continue;
    if (rt::Vector3::Distance(centre->position(), c->hip->transform()->position()) >= kSearchRange) continue;
    eatedPlayer = c;
    ateRigidbody = HipBody(c);
  }
}

// ---- followers ----

void FollowSnakeBody::Update() {
  rt::Transform* t = target.get();
  if (!t) return;
  // The position is in world space but the angles are local, so the part still turns with its
  // parent.
  transform()->SetPosition({2, t->position().y + offsetY, t->position().z});
  transform()->SetLocalEulerAngles({0, 90, 0});
}

void FollowSnakeHead::Start() { snake = transform()->root()->gameObject()->GetComponent<SnakeRobotController>(); }

void FollowSnakeHead::Update() {
  rt::Transform* t = target.get();
  if (!t) return;
  transform()->SetPosition({2, t->position().y + offsetY, t->position().z});
  transform()->SetRotation(t->rotation());
}
