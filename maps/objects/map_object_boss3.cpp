/*
 * Runs the boss fight as a state machine of idle and three attacks. OnUpdate times the current
 * state and sends numbered commands; OnSyncMapCustomCmd applies them by resetting counters,
 * changing status and animation, or spawning attack objects. OnStart scales the boss's health and
 * swaps the cameras, and OnDestroy switches the cameras back and gives the players fixed health
 * limits. time_tick is a shared clock: it times an attack while the boss lives, and the requests
 * to end the level once Die has set hasDie.
 */
#include "maps/objects/map_object_boss3.h"

#include "app/resources/old_res_loader.h"
#include "app/scene/destroy_when_scene_changed.h"
#include "characters/body/player_root_script.h"
#include "characters/cameras/follow.h"
#include "characters/combat/player_health.h"
#include "characters/combat/player_info.h"
#include "combat/effects/destroy_after_time.h"
#include "combat/effects/screen_shocker.h"
#include "foundation/config/config_loader.h"
#include "foundation/config/config_tables.h"
#include "foundation/core/events.h"
#include "game/core/game_mgr.h"
#include "game/modes/boss3_parts.h"
#include "game/modes/ui_boss_health.h"
#include "maps/objects/common_health_handler.h"
#include "net/battle/battle_server.h"
#include "net/battle/msg.h"
#include "net/battle/multi_player_mgr.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/template.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/math/random.h"
#include "runtime/render/animator.h"
#include "runtime/render/camera.h"

// The class befriends this struct because ins_ is private. Both references are static and so
// outlive the level objects they point to.
struct MapObjectBoss3Reset {
  static void Run() {
    MapObjectBoss3::ins_.reset();
    MapObjectBoss3::cameras_pre.reset();
  }
};
RT_STATIC_RESET(MapObjectBoss3, { MapObjectBoss3Reset::Run(); });

RT_TYPE(MapObjectBoss3::Status) {
  using S = MapObjectBoss3::Status;
  RT_ENUM_VALUES(t, S, Idle, RayLine, Boom, Sweep);
}
RT_TYPE(MapObjectBoss3, SyncableMapObject) {
  using B = MapObjectBoss3;
  t.Field("time", &B::time);
  t.Field("ani", &B::ani);
  t.Field("head", &B::head);
  t.Field("status", &B::status);
  t.Field("cameras_tmp", &B::cameras_tmp);
  t.Field("time_tick", &B::time_tick);
  t.Field("last_status", &B::last_status);
  t.Field("hasSend", &B::hasSend);
  t.Field("hasAddTeam", &B::hasAddTeam);
  t.Field("lines", &B::lines);
  t.Field("hasSpawnBoom", &B::hasSpawnBoom);
  t.Field("sinceIdle", &B::sinceIdle);
  t.Field("times_sweep", &B::times_sweep);
  t.Field("hasDie", &B::hasDie);
  t.Field("damagePart", &B::damagePart);
  t.Field("diePart", &B::diePart);
  t.Method("SyncBossMaxHP", &B::SyncBossMaxHP);
  t.Method("SendBossMaxHP", &B::SendBossMaxHP);
  t.Method("ResetAll", &B::ResetAll);
  t.Method("SpawnBoom", &B::SpawnBoom);
  t.Method("SpawnSweep", &B::SpawnSweep);
  t.Method("OpenTmpCamera", &B::OpenTmpCamera);
  t.Method("CloseTmpCamera", &B::CloseTmpCamera);
  t.Method("AddTeam", &B::AddTeam);
  t.Method("RemoveTeam", &B::RemoveTeam);
}

namespace {

constexpr float kWaitBeforeFight = 3;
constexpr float kIdleSeconds = 1;
constexpr float kFirstEndRequest = 1.5f;
constexpr float kEndRequestPeriod = 10;
// Seconds on time_tick: the rays run between From and To, and the attack ends at End.
constexpr float kRayLineFrom = 1.76f, kRayLineTo = 4.8f, kRayLineEnd = 6.08f;
constexpr float kBoomAt = 2.4f, kBoomEnd = 3.8f;
// Sweeps fall due after 1.5, 3.0 and 4.5 s. The cap of three matters because a fourth would be due
// at 6.0, just before the attack ends at 6.08.
constexpr float kSweepEvery = 1.5f, kSweepEnd = 6.08f;
constexpr int32_t kSweeps = 3;
// Hit points and bars without the boss table.
constexpr int32_t kPlayerHpWithoutTable = 700, kPlayerBarsWithoutTable = 2;
constexpr int32_t kInitHpWithoutHandler = 1000, kInitBarsWithoutHandler = 5;

ConfigBoss* BossTable() {
  ConfigLoader* loader = ConfigLoader::ins();
  return loader ? loader->GetConfig<ConfigBoss>() : nullptr;
}

// The skill numbers do not follow the enum: Boom plays skill01 and RayLine skill02. The return
// after the switch covers a value outside the enum.
const char* AnimationOf(MapObjectBoss3::Status s) {
  switch (s) {
    case MapObjectBoss3::Status::Idle:
      return "boss2_idle";
    case MapObjectBoss3::Status::RayLine:
      return "boss2_skill02";
    case MapObjectBoss3::Status::Boom:
      return "boss2_skill01";
    case MapObjectBoss3::Status::Sweep:
      return "boss2_skill03";
  }
  return "boss2_idle";
}

// Empty references and characters without health are skipped, so f gets two non-null pointers.
// Without a GameMgr nothing is called.
template <class F>
void ForEachCharacter(F&& f) {
  GameMgr* mgr = GameMgr::ins();
  if (!mgr) return;
  for (const auto& ref : mgr->characterAllList)
    if (PlayerRootScript* p = ref.get())
      if (PlayerHealth* h = p->health.get()) f(p, h);
}

bool WearsFestivalCostume(const PlayerRootScript* p) { return p->info && p->info->specialSkinid == 1; }

}  // namespace

void MapObjectBoss3::OnAwake() {
  ani = GetComponent<rt::Animator>();
  head = GetComponentInChildren<Boss3Head>(true);
  lines = GetComponentInChildren<Boss3RayLines>(true);
  damagePart = GetComponentInChildren<Boss3DamageParticle>(true);
  diePart = GetComponentInChildren<Boss3DieParticle>(true);
  if (Boss3RayLines* l = lines.get()) l->Reset();
  // This needs ani, which is looked up above; without an animator it does nothing.
  PlayAnimation(Status::Idle);
  // The upper bound is left out, so this gives 1, 2 or 3. That attack is barred from the first
  // pick, which varies the opening of the fight.
  last_status = rt::Random::Range(1, 4);
  GameMgr::LeftPlayerToStartNextGame = 0;
  ins_ = this;
}

void MapObjectBoss3::OnStart() {
  if (!cameras_pre) cameras_pre = rt::GameObject::Find("Cameras");
  OpenTmpCamera();
  GameMgr* mgr = GameMgr::ins();
  const size_t n = mgr ? mgr->characterAllList.size() : 0;
  // Fewer characters face more hit points: a table value of 1000 becomes 1300 for one, 1200 for
  // two, 1100 for three and stays 1000 otherwise.
  const float f = n == 1 ? 1.3f : n == 2 ? 1.2f : n == 3 ? 1.1f : 1.0f;
  CommonHealthHandler* h = health.get();
  if (ConfigBoss* table = BossTable(); table && h) {
    h->curBloodBars = table->_4VNPCBossBloodBars;
    h->max_hp = h->hp = int32_t(f * float(table->_4VNPCBossHp));
  }
  // Both calls read max_hp, so they must come after the scaling above.
  FireInit();
  SendBossMaxHP();
}

void MapObjectBoss3::FireInit() {
  const CommonHealthHandler* h = health.get();
  Base::Events::ins()->FireLua(
      "uib", "BossSpecialLevelNpcBossInit",
      {rt::Variant(h ? h->max_hp : kInitHpWithoutHandler), rt::Variant(h ? h->curBloodBars : kInitBarsWithoutHandler)});
}

void MapObjectBoss3::SyncBossMaxHP(int32_t maxhealth) {
  if (CommonHealthHandler* h = health.get()) h->max_hp = maxhealth;
  FireInit();
}

// Sent by the host of a network battle only, and only the maximum travels, not the current hit
// points or the bars.
void MapObjectBoss3::SendBossMaxHP() {
  if (!BattleServer::IsHost() || !BattleServer::IsNetwork()) return;
  const CommonHealthHandler* h = health.get();
  BattleServer* server = BattleServer::ins();
  if (!h || !server) return;
  server->Broadcast(Msg::MsgBoss3Maxhealth(h->max_hp));
}

void MapObjectBoss3::OnUpdate() {
  if (!(CurrentTime > kWaitBeforeFight)) return;
  // hasAddTeam limits this to one run; repeating it every frame would keep refilling the players'
  // hit points.
  if (BattleServer::IsNetwork() && !hasAddTeam) {
    UIBossHealth::ActiveBoss();
    hasAddTeam = true;
    AddTeam();
  }
  if (hasDie) {
    // Unscaled time keeps this clock independent of the game's time scale.
    time_tick += rt::Time::unscaledDeltaTime();
    if (time_tick > kFirstEndRequest && !hasSend) {
      hasSend = true;
      if (GameMgr* mgr = GameMgr::ins()) mgr->RequestEndLevel(nullptr);
    }
    // Starting the clock again repeats the request for as long as this object lives: about 1.5,
    // 11.5 and 21.5 s after the death.
    if (time_tick > kEndRequestPeriod) {
      time_tick = 0;
      hasSend = false;
    }
    return;
  }
  const float dt = rt::Time::deltaTime();
  if (status == Status::Idle) {
    sinceIdle += dt;
    if (sinceIdle > kIdleSeconds) {
      // Cleared before sending, so if the status has not changed by the next frame, another full
      // second passes before a new pick.
      sinceIdle = 0;
      // One of the two other attacks.
      int32_t next = rt::Random::Range(1, 3);
      // The draw is 1 or 2, and stepping over last_status maps it to the two others: after 2, a
      // draw of 1 stays 1 and 2 becomes 3; after 1, the results are 2 and 3.
      if (next >= last_status) ++next;
      last_status = next;
      SendMapCustomCmd(next);
    }
  }
  time_tick += dt;
  switch (status) {
    case Status::RayLine:
      if (Boss3RayLines* l = lines.get()) {
        if (time_tick >= kRayLineFrom && time_tick <= kRayLineTo) {
          l->Run();
          l->UpdateMS();
        } else {
          l->Reset();
        }
      }
      // The condition holds until command 0 is applied, because ResetAll is what puts time_tick
      // back to zero.
      if (time_tick >= kRayLineEnd) SendMapCustomCmd(0);
      break;
    case Status::Boom:
      if (time_tick >= kBoomAt && !hasSpawnBoom) {
        // Raised before sending so that the next frame does not ask for a second spawn; the
        // handler raises it as well for peers that only receive the command.
        hasSpawnBoom = true;
        SendMapCustomCmd(5);
      }
      if (time_tick > kBoomEnd) SendMapCustomCmd(0);
      break;
    case Status::Sweep:
      // times_sweep grows in the handler for command 4, not here, so the next due time moves on
      // only when a sweep has been applied.
      if (times_sweep < kSweeps && time_tick > float(times_sweep + 1) * kSweepEvery) SendMapCustomCmd(4);
      if (time_tick > kSweepEnd) SendMapCustomCmd(0);
      break;
    case Status::Idle:
      break;
  }
}

// Commands 0 to 3 equal the Status values, which lets OnUpdate send its pick as it is; renumbering
// the enum would break that. 4 launches one sweep and 5 the boom, both without leaving the current
// attack.
void MapObjectBoss3::OnSyncMapCustomCmd(int32_t cmd) {
  switch (cmd) {
    case 0:
      ResetAll();
      PlayAnimation(Status::Idle);
      status = Status::Idle;
      break;
    case 1:
      ChangeStateTo(Status::RayLine);
      break;
    case 2:
    case 3:
      ResetAll();
      status = cmd == 2 ? Status::Boom : Status::Sweep;
      PlayAnimation(status);
      break;
    case 4:
      ++times_sweep;
      SpawnSweep();
      break;
    case 5:
      hasSpawnBoom = true;
      SpawnBoom();
      break;
    default:
      break;
  }
}

void MapObjectBoss3::ChangeStateTo(Status s) {
  ResetAll();
  // Only RayLine has a head effect to start; Boom and Sweep are entered directly in the command
  // handler.
  if (s == Status::RayLine)
    if (Boss3Head* h = head.get()) h->Play();
  PlayAnimation(s);
  status = s;
}

void MapObjectBoss3::PlayAnimation(Status s) {
  if (rt::Animator* a = ani.get()) a->Play(AnimationOf(s));
}

// Runs at every change of state so that no attack inherits a clock or counter from the one before.
// last_status is left alone, since the rule against repeats needs it across the idle phase.
void MapObjectBoss3::ResetAll() {
  time_tick = 0;
  sinceIdle = 0;
  times_sweep = 0;
  hasSpawnBoom = false;
  if (Boss3RayLines* l = lines.get()) l->Reset();
}

void MapObjectBoss3::Spawn(const char* name) {
  OldResLoader* loader = OldResLoader::ins();
  rt::Prefab* tpl = loader ? loader->Load(name) : nullptr;
  // A missing loader, template or instance means that this attack object does not appear; the
  // state machine goes on regardless.
  if (!tpl) return;
  rt::GameObject* go = tpl->Instantiate();
  if (!go) return;
  // Added only where the prefab does not already carry one, which avoids a duplicate component.
  if (!go->GetComponent<DestroyWhenSceneChanged>()) go->AddComponent<DestroyWhenSceneChanged>();
  DestroyAfterTime::Set(go, 4);
}

void MapObjectBoss3::SpawnBoom() { Spawn(kBoomTemplate); }
void MapObjectBoss3::SpawnSweep() { Spawn(kSweepTemplate); }

void MapObjectBoss3::OpenTmpCamera() {
  rt::GameObject* pre = cameras_pre.get();
  rt::GameObject* tmp = cameras_tmp.get();
  // Both camera sets must exist before anything is switched, or the old cameras would go dark with
  // nothing to replace them.
  if (!pre || !tmp) return;
  for (rt::Camera* c : pre->GetComponentsInChildren<rt::Camera>(true)) c->SetEnabled(false);
  tmp->SetActive(true);
  rt::Transform* shakeTarget = nullptr;
  // The child count is checked before GetChild(0). Without a shocker or a child, the followers get
  // a null target.
  if (ScreenShocker* s = ScreenShocker::ins(); s && s->transform()->childCount() > 0)
    shakeTarget = s->transform()->GetChild(0);
  for (rt::Camera* c : tmp->GetComponentsInChildren<rt::Camera>(true))
    if (Follow* f = c->GetComponent<Follow>()) f->target = shakeTarget;
}

// The two halves are independent, so the old cameras come back on even when the temporary set is
// already gone.
void MapObjectBoss3::CloseTmpCamera() {
  if (rt::GameObject* pre = cameras_pre.get())
    for (rt::Camera* c : pre->GetComponentsInChildren<rt::Camera>(true)) c->SetEnabled(true);
  if (rt::GameObject* tmp = cameras_tmp.get()) tmp->SetActive(false);
}

void MapObjectBoss3::AddTeam() {
  if (!BattleServer::IsNetwork()) return;
  ConfigBoss* table = BossTable();
  const int32_t bars = table ? table->_4VNPCNoneBossBloodBars : kPlayerBarsWithoutTable;
  const int32_t hp = table ? table->_4VNPCNoneBossHp : kPlayerHpWithoutTable;
  ForEachCharacter([&](PlayerRootScript* p, PlayerHealth* h) {
    h->curBloodBars = bars;
    h->fullHp = float(hp);
    h->SetHp(float(hp));
    if (WearsFestivalCostume(p)) MultiPlayerMgr::AddPlayerSkinTotal(p);
  });
}

// Sets one bar and a full value of 100 but leaves the current hit points as they are. OnDestroy
// calls it whether or not AddTeam has run.
void MapObjectBoss3::RemoveTeam() {
  if (!BattleServer::IsNetwork()) return;
  ForEachCharacter([](PlayerRootScript* p, PlayerHealth* h) {
    h->curBloodBars = 1;
    h->fullHp = 100;
    if (WearsFestivalCostume(p)) MultiPlayerMgr::ClearPlayerTotalSkin(p);
  });
}

void MapObjectBoss3::TakeDamaged(int64_t) {
  // The test on max_hp prevents a division by zero, and the casts keep the fraction: 300 of 1200
  // gives 0.25, where integer division would give 0.
  if (const CommonHealthHandler* h = health.get(); h && h->max_hp > 0)
    UIBossHealth::SetHpRate(float(h->hp) / float(h->max_hp));
  if (Boss3DamageParticle* p = damagePart.get()) p->Play();
}

void MapObjectBoss3::Die(int64_t uuid) {
  // Only the first death counts; a repeated call would restart the end-of-level clock and report
  // another killer.
  if (hasDie) return;
  hasDie = true;
  if (rt::Animator* a = ani.get()) a->Play("boss2_Die");
  time_tick = 0;
  if (Boss3DieParticle* p = diePart.get()) p->Play();
  if (GameMgr* mgr = GameMgr::ins()) {
    // The killer's uuid is stored first, so it is already in place while Boss4VNPCDie runs.
    mgr->OverrideKingUUID = uuid;
    mgr->Boss4VNPCDie(uuid);
  }
  // Stops rays that were still running when the boss died; OnUpdate no longer reaches the attack
  // code once hasDie is set.
  ResetAll();
}

void MapObjectBoss3::OnDestroy() {
  RemoveTeam();
  UIBossHealth::CancleBoss();
  CloseTmpCamera();
  GameMgr::LeftPlayerToStartNextGame = 1;
  // Cleared only while it still points here, because another boss may have put itself into ins_ in
  // its OnAwake before this one is destroyed.
  if (ins_.get() == this) ins_.reset();
  Base::Events::ins()->FireLua("uib", "BossSpecialLevelNpcBossDeInit");
}
