/*
 * Drives a creature that runs along its Dir vector, with each frame passing through the states
 * dying, flinching, falling out and moving in that order. TakeDamaged and Die only set flags and
 * start animations; OnUpdate does the timing and removal. Two CliffChecker sensors write LeftMove
 * and RightMove on their parent, and OnUpdate reads them to turn before an edge.
 * TangYuanMoveRandom is a separate, simpler mover that shares no state with the creature.
 */
#include "maps/objects/map_object_tangyuan.h"

#include "foundation/config/static_data.h"
#include "net/battle/battle_server.h"
#include "net/rpc/rpc_client.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/math/random.h"
#include "runtime/render/animator.h"

RT_TYPE(MapObjectTangyuan, SyncableMapObject) {
  using S = MapObjectTangyuan;
  t.Field("Dir", &S::Dir);
  t.Field("lastPos", &S::lastPos);
  t.Field("hasDamaged", &S::hasDamaged);
  t.Field("timeForDie", &S::timeForDie);
  t.Field("ToDie", &S::ToDie);
  t.Field("hasHurt", &S::hasHurt);
  t.Field("TimeHurt", &S::TimeHurt);
  t.Field("canMove", &S::canMove);
  t.Field("LeftMove", &S::LeftMove);
  t.Field("RightMove", &S::RightMove);
  t.Field("animator", &S::animator);
  t.Method("SetMoveAnimation", &S::SetMoveAnimation);
  t.Method("DestoryObject", &S::DestoryObject);
}
RT_TYPE(TangYuanMoveRandom, rt::ScriptBehaviour) {
  t.Field("Dir", &TangYuanMoveRandom::Dir);
  t.Field("lastPos", &TangYuanMoveRandom::lastPos);
}
RT_TYPE(CliffChecker, rt::ScriptBehaviour) {
  t.Field("tangyuan", &CliffChecker::tangyuan);
  t.Field("Forward", &CliffChecker::Forward);
}

std::string MapObjectTangyuan::KillReport(int64_t killer, const std::string& own) {
  // Killer 7 and own id "abc" give "target:7,uuid:abc,", with the trailing comma kept.
  return "target:" + std::to_string(killer) + ",uuid:" + own + ",";
}

void MapObjectTangyuan::OnAwake() { animator = GetComponent<rt::Animator>(); }

void MapObjectTangyuan::OnStart() {
  if (rt::Animator* a = animator.get()) a->SetEnabled(true);
  // Each client draws for itself: copies may start in different directions.
  if (rt::Random::Range(0, 2) == 0) Dir.z = -Dir.z;
  // Has to follow the random flip, because the animation is chosen from the sign of Dir.z.
  SetMoveAnimation();
  // It rolls from the first frame, before play starts.
  IsActive = true;
}

void MapObjectTangyuan::SetMoveAnimation() {
  if (rt::Animator* a = animator.get()) a->Play(Dir.z > 0 ? "runRight" : "runLeft");
}

void MapObjectTangyuan::Turn() {
  Dir.z = -Dir.z;
  SetMoveAnimation();
}

// Movement waits for the first contact of any kind, so the creature can drop onto its platform
// before it starts to run.
void MapObjectTangyuan::OnCollisionEnter(const rt::Collision&) { canMove = true; }

void MapObjectTangyuan::OnUpdate() {
  if (!canMove) return;
  const float dt = rt::Time::deltaTime();
  rt::Transform* t = transform();
  // Barely moved since the last step: it ran into something.
  if ((t->position() - lastPos).magnitude() < 0.01f && !ToDie && !hasHurt) Turn();
  // Death is tested before the flinch, so a hit still in progress cannot delay the removal.
  if (ToDie) {
    timeForDie += dt;
    if (timeForDie > kDieSeconds) DestoryObject();
    return;
  }
  if (hasHurt) {
    TimeHurt += dt;
    if (TimeHurt > kHurtSeconds) {
      hasHurt = false;
      SetMoveAnimation();
      TimeHurt = 0;
    }
    return;
  }
  // Dropping below the limit removes the creature without going through Die, so no kill is
  // reported.
  if (t->position().y < kFallLimit) {
    DestoryObject();
    return;
  }
  // Positive z needs LeftMove and negative z needs RightMove; if the sensor on that side has lost
  // the ground, the creature turns before it steps.
  if ((Dir.z < 0 && !RightMove) || (Dir.z > 0 && !LeftMove)) Turn();
  // Recorded before the step, so the next frame's stall test measures what this step achieved. A
  // flinch leaves it untouched, and the old step still counts as progress afterwards.
  lastPos = t->position();
  // Dir is the distance per sixtieth of a second: a z of 0.05 moves 3 units per second at any
  // frame rate.
  t->SetPosition(t->position() + Dir * (dt * 60));
}

void MapObjectTangyuan::TakeDamaged(int64_t) {
  // The killing hit arrives after the death: a dying creature keeps its death animation.
  if (ToDie) return;
  if (rt::Animator* a = animator.get()) a->Play("hit");
  // TimeHurt is not reset here, so a second hit during a flinch replays the animation but does not
  // lengthen the pause.
  hasHurt = true;
}

void MapObjectTangyuan::Die(int64_t KillerUUID) {
  if (BattleServer::IsHost()) {
    const std::string own = StaticData::uuid ? *StaticData::uuid : std::string();
    // A claim only: the account server decides what it is worth; the answer is ignored.
    RpcClient::ins()->SendRequest("activity", "spring_festival_2018_dumping_kill_one", KillReport(KillerUUID, own),
                                  [](const std::shared_ptr<RpcRespone>&) {});
  }
  if (rt::Animator* a = animator.get()) a->Play("die");
  ToDie = true;
}

void MapObjectTangyuan::DestoryObject() { rt::Object::Destroy(gameObject()); }

// ---- TangYuanMoveRandom ----

void TangYuanMoveRandom::FixedUpdate() {
  rt::Transform* t = transform();
  // Dir must be at least 0.1 long, or even an unhindered step would count as a stall and reverse
  // it each time.
  if ((lastPos - t->position()).magnitude() < 0.1f) Dir.z = -Dir.z;
  lastPos = t->position();
  t->SetPosition(t->position() + Dir);
}

// ---- CliffChecker ----

void CliffChecker::Awake() {
  rt::Transform* parent = transform()->parent();
  // Without a parent the reference stays null and Set ignores the trigger events.
  tangyuan = parent ? parent->GetComponent<MapObjectTangyuan>() : nullptr;
}

void CliffChecker::OnTriggerEnter(rt::Collider*) { Set(true); }
// When one of two overlapping ground colliders leaves, the exit reports no ground; the next stay
// event from the other one corrects that.
void CliffChecker::OnTriggerStay(rt::Collider*) { Set(true); }
void CliffChecker::OnTriggerExit(rt::Collider*) { Set(false); }

void CliffChecker::Set(bool ground) {
  MapObjectTangyuan* t = tangyuan.get();
  if (!t) return;
  if (Forward == "left")
    t->LeftMove = ground;
  else
    t->RightMove = ground;
}
