/*
 * Runs a small state machine inside the idle state. Initialize builds the leaves, OnUpdate runs
 * the current one and draws again each time the period is over, and SwitchLeafState decides
 * whether a draw restarts anything. Leaves do not change each other: an attack leaf that is done
 * or refused asks AISystem for Idle.
 */
#include "characters/bots/ai_behavior_idle.h"

#include "characters/body/player_root_script.h"
#include "characters/bots/ai_manager.h"
#include "characters/combat/player_aggress.h"
#include "characters/combat/player_info.h"
#include "runtime/engine/log.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/math/random.h"
#include "runtime/physics/rigidbody.h"

AAIBehavior* AIBehaviorIdle::Initialize(const ConfigAIMainfest& c) {
  AAIBehavior::Initialize(c);
  PlayerRootScript* self = Self.get();
  // A leaf has its own configuration and layer mask, and the first one added is entered inside
  // AddState, so it must be initialized before it is added.
  auto add = [&](std::unique_ptr<AAIBehavior> leaf) {
    leaf->Initialize(c);
    AddState(std::move(leaf));
  };
  add(std::make_unique<IdleLeafIdle>(self, AISystem));
  add(std::make_unique<IdleLeafRunR>(self, AISystem));
  add(std::make_unique<IdleLeafRunL>(self, AISystem));
  add(std::make_unique<IdleLeafAttackL>(self, AISystem));
  add(std::make_unique<IdleLeafAttackR>(self, AISystem));
  return this;
}

void AIBehaviorIdle::AddState(std::unique_ptr<AAIBehavior> leaf) {
  if (!leaf) {
    rt::Debug::LogError("添加的状态为空");
    return;
  }
  const int id = int(leaf->ID());
  // A second leaf with the same id is dropped and destroyed; the first stays.
  if (m_Behaviors.count(id)) return;
  AAIBehavior* l = leaf.get();
  m_Behaviors.emplace(id, std::move(leaf));
  // 0 means no leaf yet, so a leaf whose id were 0 would be displaced by the next one added.
  if (currentStateID == 0) {
    currentStateID = id;
    SetCurrentBehavior(l);
  }
}

void AIBehaviorIdle::SetCurrentBehavior(AAIBehavior* leaf) {
  if (_currentBehavior) _currentBehavior->OnExit();
  // Set before OnEnter, because an attack leaf may ask for another state from inside it, and that
  // request must already find the new leaf as current.
  _currentBehavior = leaf;
  if (leaf) leaf->OnEnter();
}

void AIBehaviorIdle::SwitchLeafState(int stateID, bool force) {
  // A running leaf drawn again keeps running; a finished one starts over, or a bot whose punch is
  // done would stand still until the next draw.
  if (!force && stateID == currentStateID && !LeafFinished()) return;
  auto it = m_Behaviors.find(stateID);
  if (it == m_Behaviors.end()) return;
  currentStateID = stateID;
  SetCurrentBehavior(it->second.get());
}

bool AIBehaviorIdle::LeafFinished() const {
  // The cast gives null for standing and running leaves, which therefore never count as finished.
  auto* attack = dynamic_cast<const IdleLeafAttack*>(_currentBehavior);
  return attack && attack->Finished();
}

void AIBehaviorIdle::RandomBehavior() {
  // The upper bound is excluded, so r is 1 to 15: a draw of 5 runs left, 6 runs right, 10 punches
  // left.
  const int r = rt::Random::Range(1, 16);
  EBehavior leaf = r <= 2    ? EBehavior::LeafIdle
                   : r <= 5  ? EBehavior::LeafRunL
                   : r <= 9  ? EBehavior::LeafRunR
                   : r <= 12 ? EBehavior::LeafAttackL
                             : EBehavior::LeafAttackR;
  SwitchLeafState(int(leaf), false);
}

void AIBehaviorIdle::OnEnter() {
  enterTime = Now();
  RandomBehavior();
  m_ElapseTime = 0;
}

void AIBehaviorIdle::OnUpdate() {
  if (_currentBehavior) _currentBehavior->OnUpdate();
  m_ElapseTime += rt::Time::deltaTime();
  if (m_ElapseTime >= m_FixedTime) {
    m_ElapseTime = 0;
    RandomBehavior();
    PlayerRootScript* self = Self.get();
    if (self && self->info) Client::AI::AIManager::IdleTimeOut(self->info->luuid());
  }
}

bool AIBehaviorIdle::IsStatifySwitch() {
  // Both clocks must run out. If Duration is 2 s and a running leaf of 1.5 s is drawn at 3 s, the
  // answer is false again until 4.5 s.
  if (Now() - enterTime < Duration()) return false;
  return _currentBehavior ? _currentBehavior->IsStatifySwitch() : true;
}

void IdleLeafAttack::Step() {
  if (Side() == 1)
    MoveLeft();
  else
    MoveRight();
}

void IdleLeafAttack::OnEnter() {
  // Cleared first so that a refusal below leaves the leaf finished and OnUpdate idle.
  m_isCountDown = false;
  AIBehaviorRun::OnEnter();
  if (!IsSafeForward(Side())) {
    AISystem->SwitchState(EBehavior::Idle, true);
    return;
  }
  Step();
  // Holds the start time of the countdown, not a length.
  m_elapseTime = Now();
  m_isCountDown = true;
}

void IdleLeafAttack::OnUpdate() {
  if (!m_isCountDown) return;
  if (Now() - m_elapseTime > 0.1f) {
    // Cleared before the switch, so that a new draw of this same leaf starts it over instead of
    // being ignored.
    m_isCountDown = false;
    PlayerRootScript* self = Self.get();
    if (self && self->aimTargetTransform && self->rigTorso)
      self->aimTargetTransform->LookAt(self->rigTorso->position() + rt::Vector3(0, 0, 10.0f * float(Side())));
    if (self && self->aggress) self->aggress->Attack();
    AISystem->SwitchState(EBehavior::Idle, true);
    return;
  }
  // The ground is tested again because the bot has moved; an unsafe side stops the steps but not
  // the punch.
  if (IsSafeForward(Side())) Step();
}
