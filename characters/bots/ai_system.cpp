/*
 * Builds a bot's behaviours from its seat's configuration and arbitrates between them. Create
 * copies a manifest, fills the shooting ranges it leaves unset, adds the behaviours and then
 * subscribes to weapon changes. After that, SwitchState decides whether a request passes, and
 * SetCurrentBehavior carries it out. The shared alive_ flag lets the weapon listener notice that
 * the system is gone.
 */
#include "characters/bots/ai_system.h"

#include <string>

#include "characters/body/player_root_script.h"
#include "characters/bots/aai_behavior.h"
#include "characters/bots/ai_behavior_beat.h"
#include "characters/bots/ai_behavior_idle.h"
#include "characters/bots/ai_behavior_search.h"
#include "characters/bots/ai_behavior_shoot.h"
#include "characters/bots/ai_behavior_walk.h"
#include "characters/combat/player_aggress.h"
#include "characters/combat/player_info.h"
#include "foundation/config/config_loader.h"
#include "foundation/config/static_data.h"
#include "runtime/engine/log.h"
#include "runtime/engine/transform.h"

TargetData& TargetData::Reset(PlayerRootScript* p, rt::Transform* o) {
  player = p;
  obj = o;
  return *this;
}

// The destructor touches no other object (it may run while the scene is torn down): a
// subscription that outlives the system finds it gone and does nothing.
AISystem::~AISystem() { *alive_ = false; }

namespace {

// The table of `index`, when it has a manifest.
const ConfigAIMainfest* TableManifest(const std::string& index) {
  ConfigLoader* loader = ConfigLoader::ins();
  ConfigAI* table = loader ? loader->GetConfig<ConfigAI>(index) : nullptr;
  return table && !table->config.IsEmpty() ? &table->config : nullptr;
}

// Shooting ranges of a bot whose manifest sets none: a shot every 0.4-0.8 s, bursts of 3-5 with
// 0.6-1.2 s between them, aimed up to 0.3 off the torso.
void FillShootingRanges(CAttackBehavior& a) {
  auto fill = [](RangeF& r, float lo, float hi) {
    // Only a range with both ends 0 counts as unset; 0 to 0.5 is kept.
    if (r.min == 0 && r.max == 0) r = {lo, hi};
  };
  fill(a.singleShootRange, 0.4f, 0.8f);
  fill(a.multiShootRange, 0.6f, 1.2f);
  // The burst draw leaves out its upper end, hence 6 for at most 5 shots.
  fill(a.mulitBulletRange, 3, 6);
  fill(a.aimRange, 0, 0.3f);
}

}  // namespace

std::unique_ptr<AISystem> AISystem::Create(PlayerRootScript* self) {
  auto sys = std::make_unique<AISystem>();
  sys->SetSelf(self);
  // Without player info the bot is treated as seat 1.
  const int seat = self && self->info ? self->info->id_in_room : 1;
  const ConfigAIMainfest* found = TableManifest(std::to_string(StaticData::GetAIConfigIndex(seat)));
  if (!found) found = TableManifest("1");
  // A missing or empty table gives the built-in manifest.
  ConfigAIMainfest manifest = found ? *found : ConfigAIMainfest::Create();
  FillShootingRanges(manifest.attackStateConfig);
  AISystem* s = sys.get();
  auto add = [&](std::unique_ptr<AAIBehavior> b) {
    // Initialize has to precede AddState, which enters the first behaviour right away.
    b->Initialize(manifest);
    s->AddState(std::move(b));
  };
  // Idle, added first, becomes current and is entered.
  add(std::make_unique<AIBehaviorIdle>(self, s));
  add(std::make_unique<AIBehaviorBeat>(self, s));
  add(std::make_unique<AIBehaviorShoot>(self, s));
  add(std::make_unique<AIBehaviorPickUpWeapon>(self, s));
  add(std::make_unique<AIBehaviorChase>(self, s));
  add(std::make_unique<AIBehaviorWalk>(self, s));
  sys->Ctor();
  return sys;
}

void AISystem::AddState(std::unique_ptr<AAIBehavior> behavior) {
  if (!behavior) {
    rt::Debug::LogError("添加的状态为空");
    return;
  }
  const int id = int(behavior->ID());
  // A second behaviour with the same id is dropped and destroyed on return; the first stays.
  if (m_Behaviors.count(id)) return;
  AAIBehavior* b = behavior.get();
  m_Behaviors.emplace(id, std::move(behavior));
  if (currentStateID == 0) {
    currentStateID = id;
    SetCurrentBehavior(b);
  }
}

AAIBehavior* AISystem::GetBehavior(int id) const {
  auto it = m_Behaviors.find(id);
  return it == m_Behaviors.end() ? nullptr : it->second.get();
}

void AISystem::SetCurrentBehavior(AAIBehavior* b) {
  // OnExit still sees the old behaviour as current. The pointer changes before OnEnter, so a
  // switch requested from there is judged against the new one.
  if (_currentBehavior) _currentBehavior->OnExit();
  _currentBehavior = b;
  if (b) b->OnEnter();
}

void AISystem::SwitchState(int stateID, bool force) {
  // From Walk (2) a forced Chase (3) passes at once; from Shoot (6) the same request needs the
  // consent of Shoot.
  const bool allowed =
      (force && stateID >= currentStateID) || (_currentBehavior && _currentBehavior->IsStatifySwitch());
  if (!allowed) return;
  // Repeating the current id would restart the behaviour, so only Idle may do it.
  if (stateID != int(EBehavior::Idle) && stateID == currentStateID) return;
  AAIBehavior* next = GetBehavior(stateID);
  if (!next) return;
  currentStateID = stateID;
  SetCurrentBehavior(next);
}

void AISystem::Ctor() {
  PlayerRootScript* self = Self();
  // A token already held means a second call does not subscribe twice.
  if (!self || !self->aggress || weaponToken_) return;
  // The flag is captured by copy and tested before this is touched.
  weaponToken_ = self->aggress->WeaponChangeEvent.Add([this, alive = alive_] {
    if (*alive) WeaponChangeEvent();
  });
}

void AISystem::Dispose() {
  PlayerRootScript* self = Self();
  if (self && self->aggress) self->aggress->WeaponChangeEvent.Remove(weaponToken_);
  weaponToken_ = 0;
}

void AISystem::WeaponChangeEvent() {
  for (auto& [id, b] : m_Behaviors) b->SelfWeaponChange();
}

void AISystem::OnInspectorGUI() {
  if (_currentBehavior) _currentBehavior->OnInspectorGUI();
}
