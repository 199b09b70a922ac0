/*
 * Drives characters with a state machine built from a config table. AddAI attaches an APC to a
 * character; its Initialize builds the machine for an AI id, enters the first state and subscribes
 * to the character's death. On each frame the component updates the current state, which measures
 * the way to the target's torso, acts through the character's components and asks the machine for
 * another state by id. Most states time their steps with currentMarkTime, and they read their
 * settings from table records that have to outlive them.
 */
#include "characters/bots/apc.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "characters/body/player_root_script.h"
#include "characters/combat/player_aggress.h"
#include "characters/combat/player_health.h"
#include "combat/weapons/armed_forces_gun.h"
#include "foundation/config/config_loader.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/rigidbody.h"

// The entries below make enumerators and fields known to the type registry by name, so a new state
// or setting needs its entry here too.
RT_TYPE(AI::FSM::StateID) {
  using S = AI::FSM::StateID;
  RT_ENUM_VALUES(t, S, Idle_0, Death_0, Hover, FixedShoot_0, AutoShoot_0, Beat_0, Chase_0, SwitchStateForDistance,
                 Guard_0);
}
RT_TYPE(AI::FSM::StateConfigData) {
  t.Field("eStateID", &AI::FSM::StateConfigData::eStateID);
  t.Field("mStateConfigDataIndex", &AI::FSM::StateConfigData::mStateConfigDataIndex);
}
RT_TYPE(AI::FSM::AIData) {
  t.Field("id", &AI::FSM::AIData::id);
  t.Field("mStateConfigDatas", &AI::FSM::AIData::mStateConfigDatas);
}
RT_TYPE(AI::FSM::HoverData) {
  using D = AI::FSM::HoverData;
  t.Field("isLeftOrRightWhenStart", &D::isLeftOrRightWhenStart);
  t.Field("hoverSpeed", &D::hoverSpeed);
  t.Field("hoverDuration", &D::hoverDuration);
  t.Field("intervalTime", &D::intervalTime);
}
RT_TYPE(AI::FSM::FixedShoot_0DataExtra) {
  t.Field("shootEulerAngles", &AI::FSM::FixedShoot_0DataExtra::shootEulerAngles);
  t.Field("shootIntervalTime", &AI::FSM::FixedShoot_0DataExtra::shootIntervalTime);
}
RT_TYPE(AI::FSM::FixedShoot_0Data) {
  using D = AI::FSM::FixedShoot_0Data;
  t.Field("isLoop", &D::isLoop);
  t.Field("mFixedShoot_0DataExtras_0", &D::mFixedShoot_0DataExtras_0);
  t.Field("mFixedShoot_0DataExtras_1", &D::mFixedShoot_0DataExtras_1);
}
RT_TYPE(AI::FSM::AutoShoot_0DataExtra) {
  t.Field("shootIntervalTime", &AI::FSM::AutoShoot_0DataExtra::shootIntervalTime);
}
RT_TYPE(AI::FSM::AutoShoot_0Data) {
  using D = AI::FSM::AutoShoot_0Data;
  t.Field("isLoop", &D::isLoop);
  t.Field("aimAtIntervalTime", &D::aimAtIntervalTime);
  t.Field("shootRange", &D::shootRange);
  t.Field("mAutoShoot_0DataExtras", &D::mAutoShoot_0DataExtras);
}
RT_TYPE(AI::FSM::Beat_0DataExtra) { t.Field("beatIntervalTime", &AI::FSM::Beat_0DataExtra::beatIntervalTime); }
RT_TYPE(AI::FSM::Beat_0Data) {
  using D = AI::FSM::Beat_0Data;
  t.Field("beatRange", &D::beatRange);
  t.Field("isLoop", &D::isLoop);
  t.Field("mBeat_0DataExtras", &D::mBeat_0DataExtras);
}
RT_TYPE(AI::FSM::Chase_0Data) {
  using D = AI::FSM::Chase_0Data;
  t.Field("chaseSpeed", &D::chaseSpeed);
  t.Field("stopChase_0DistanceForBeat", &D::stopChase_0DistanceForBeat);
  t.Field("stopChase_0DistanceForShoot", &D::stopChase_0DistanceForShoot);
  t.Field("stopChase_0DistanceForGuard", &D::stopChase_0DistanceForGuard);
  t.Field("detectObstacleLayerMask", &D::detectObstacleLayerMask);
  t.Field("jumpIntervalTime", &D::jumpIntervalTime);
}
RT_TYPE(AI::FSM::SwitchStateForDistanceData) {
  using D = AI::FSM::SwitchStateForDistanceData;
  t.Field("eStateID", &D::eStateID);
  t.Field("distance", &D::distance);
  t.Field("detectIntervalTime", &D::detectIntervalTime);
  t.Field("switchStateDelayTime", &D::switchStateDelayTime);
}
RT_TYPE(AI::FSM::Guard_0Data) {
  using D = AI::FSM::Guard_0Data;
  t.Field("stopGuard_0DistanceForBeat", &D::stopGuard_0DistanceForBeat);
  t.Field("stopGuard_0DistanceForShoot", &D::stopGuard_0DistanceForShoot);
  t.Field("detectIntervalTime", &D::detectIntervalTime);
}
RT_TYPE(ConfigAIFSM, ConfigBase) {
  t.Field("mAIDatas", &ConfigAIFSM::mAIDatas);
  t.Field("mHoverDatas", &ConfigAIFSM::mHoverDatas);
  t.Field("mFixedShoot_0Datas", &ConfigAIFSM::mFixedShoot_0Datas);
  t.Field("mAutoShoot_0Datas", &ConfigAIFSM::mAutoShoot_0Datas);
  t.Field("mBeat_0Datas", &ConfigAIFSM::mBeat_0Datas);
  t.Field("mChase_0Datas", &ConfigAIFSM::mChase_0Datas);
  t.Field("mSwitchStateForDistanceDatas", &ConfigAIFSM::mSwitchStateForDistanceDatas);
  t.Field("mGuard_0Datas", &ConfigAIFSM::mGuard_0Datas);
}
RT_TYPE(AI::FSM::APC::APC, rt::ScriptBehaviour) {}

// The lists start with default records, so index 0 resolves even when the table fills in nothing;
// the distance switch gets two.
ConfigAIFSM::ConfigAIFSM()
    : mAIDatas(1),
      mHoverDatas(1),
      mFixedShoot_0Datas(1),
      mAutoShoot_0Datas(1),
      mBeat_0Datas(1),
      mChase_0Datas(1),
      mSwitchStateForDistanceDatas(2),
      mGuard_0Datas(1) {}

namespace AI::FSM {

// The first state added becomes current but is not entered yet, because the machine has no owner
// at this point; APCFSMSystem::Initialize enters it.
void FSMSystem::AddState(std::shared_ptr<FSMState> targetFSMState) {
  if (!targetFSMState) {
    rt::Debug::LogError("添加的状态为空");
    return;
  }
  const int id = targetFSMState->stateID;
  // Id 0 stands for no state, so it cannot serve as the id of a real one.
  if (currentFSMStateID == 0) {
    currentFSMState = targetFSMState;
    currentFSMStateID = id;
    mFSMStateDic[id] = std::move(targetFSMState);
    return;
  }
  // emplace leaves the state already stored under the id in place, so a duplicate is logged and
  // discarded.
  if (!mFSMStateDic.emplace(id, targetFSMState).second) rt::Debug::LogError(fmt::format("已经添加该状态:{0}", id));
}

void FSMSystem::DeleteState(int targetStateID, bool isDispose) {
  if (targetStateID == 0) {
    rt::Debug::LogError("删除无效的状态");
    return;
  }
  auto it = mFSMStateDic.find(targetStateID);
  if (it == mFSMStateDic.end()) {
    rt::Debug::LogError(fmt::format("欲删除不存在的状态:{0}", targetStateID));
    return;
  }
  // Keeps the state alive past the erase, so that Dispose can still be called on it.
  std::shared_ptr<FSMState> state = it->second;
  mFSMStateDic.erase(it);
  if (isDispose && state) state->Dispose();
}

// Unlike AISystem there is no priority or consent: any stored state is granted, and asking for the
// current one leaves it and enters it again. An unknown id is logged and the current state goes
// on.
void FSMSystem::SwitchState(int targetStateID) {
  if (targetStateID == 0) {
    rt::Debug::LogError("切换无效的状态");
    return;
  }
  auto it = mFSMStateDic.find(targetStateID);
  if (it == mFSMStateDic.end()) {
    rt::Debug::LogError(fmt::format("欲切换不存在的状态:{0}", targetStateID));
    return;
  }
  // Held here: leaving may not drop the state being entered.
  std::shared_ptr<FSMState> next = it->second;
  // The old state leaves while it is still the current one; id and pointer are changed before the
  // new state enters, so its entry code sees itself as current.
  if (currentFSMState) currentFSMState->DoBeforeLeaving();
  currentFSMStateID = targetStateID;
  currentFSMState = next;
  next->DoBeforeEntering();
}

void FSMSystem::Dispose() {
  // The current state gets its leaving call before any state is disposed.
  if (currentFSMState) currentFSMState->DoBeforeLeaving();
  currentFSMState.reset();
  currentFSMStateID = 0;
  for (auto& [id, state] : mFSMStateDic)
    if (state) state->Dispose();
  mFSMStateDic.clear();
}

}  // namespace AI::FSM

namespace AI::FSM::APC {

namespace {
template <class T>
const T* Record(const rt::Array<T>& list, int index) {
  // A bad index gives null instead of a stray pointer: in a list of one, 0 finds the record while
  // 1 and -1 do not. A state left without its record does nothing in Update.
  return index >= 0 && size_t(index) < list.size() ? &list[size_t(index)] : nullptr;
}
// Game time runs with the time scale.
bool Passed(float since, float interval) { return rt::Time::time() - since > interval; }
}  // namespace

// ---- machine and component ----

void APCFSMSystem::Initialize(APC* owner) {
  // The owner must be set before the first state is entered, since states reach their character
  // through it.
  thisAPC = owner;
  if (currentFSMState)
    currentFSMState->DoBeforeEntering();
  else
    rt::Debug::LogError("这个状态机没有任何状态");
}

void APCFSMSystem::Dispose() {
  // With the owner dropped first, Hub returns null to states that are leaving or being disposed.
  thisAPC.reset();
  FSMSystem::Dispose();
}

// Returns null when the character is no longer alive; otherwise the new component is already
// running its first state on return.
APC* APCCommon::AddAI(PlayerRootScript* targetController, int aiID) {
  if (!rt::IsAlive(targetController)) return nullptr;
  auto* apc = targetController->gameObject()->AddComponent<APC>();
  apc->Initialize(targetController, aiID);
  return apc;
}

// A missing table or an unknown id yields a machine without states: Initialize logs that, and
// APC::Update then has nothing to run.
std::shared_ptr<APCFSMSystem> APCCommon::GetAPCFSMSystem(int id) {
  auto machine = std::make_shared<APCFSMSystem>();
  ConfigLoader* loader = ConfigLoader::ins();
  ConfigAIFSM* table = loader ? loader->GetConfig<ConfigAIFSM>() : nullptr;
  if (!table) return machine;
  auto ai = std::find_if(table->mAIDatas.begin(), table->mAIDatas.end(), [&](const AIData& d) { return d.id == id; });
  if (ai == table->mAIDatas.end()) return machine;
  // The order of this list matters, as its first entry becomes the starting state.
  for (const StateConfigData& c : ai->mStateConfigDatas) {
    const int i = c.mStateConfigDataIndex;
    std::shared_ptr<FSMState> state;
    StateData* data = nullptr;
    // The casts drop const only to fit the StateData pointer that Initialize takes; the states
    // read these records and do not write them. An id without a case leaves state null, which
    // AddState logs and skips.
    switch (c.eStateID) {
      case StateID::Idle_0:
        state = std::make_shared<Idle_0>();
        break;
      case StateID::Death_0:
        state = std::make_shared<Death_0>();
        break;
      case StateID::Hover:
        state = std::make_shared<Hover>();
        data = const_cast<HoverData*>(Record(table->mHoverDatas, i));
        break;
      case StateID::FixedShoot_0:
        state = std::make_shared<FixedShoot_0>();
        data = const_cast<FixedShoot_0Data*>(Record(table->mFixedShoot_0Datas, i));
        break;
      case StateID::AutoShoot_0:
        state = std::make_shared<AutoShoot_0>();
        data = const_cast<AutoShoot_0Data*>(Record(table->mAutoShoot_0Datas, i));
        break;
      case StateID::Beat_0:
        state = std::make_shared<Beat_0>();
        data = const_cast<Beat_0Data*>(Record(table->mBeat_0Datas, i));
        break;
      case StateID::Chase_0:
        state = std::make_shared<Chase_0>();
        data = const_cast<Chase_0Data*>(Record(table->mChase_0Datas, i));
        break;
      case StateID::SwitchStateForDistance:
        state = std::make_shared<SwitchStateForDistance>();
        data = const_cast<SwitchStateForDistanceData*>(Record(table->mSwitchStateForDistanceDatas, i));
        break;
      case StateID::Guard_0:
        state = std::make_shared<Guard_0>();
        data = const_cast<Guard_0Data*>(Record(table->mGuard_0Datas, i));
        break;
    }
    // The record travels as a base pointer, and the state casts it back to its own type.
    if (state) state->Initialize(machine.get(), data);
    machine->AddState(std::move(state));
  }
  return machine;
}

void APC::Initialize(PlayerRootScript* controller, int aiID) {
  mController = controller;
  // The machine is stored before it starts, so mAPCFSMSystem is already valid while the first
  // state is being entered.
  mAPCFSMSystem = APCCommon::GetAPCFSMSystem(aiID);
  mAPCFSMSystem->Initialize(this);
  if (controller && controller->health) {
    // The listener holds a reference rather than this, and checks it before use, so a death
    // reported after the component is gone is ignored.
    rt::Ref<APC> self(this);
    dieToken_ = controller->health->AddDieEvent([self](PlayerHealth* h) {
      if (APC* a = self.get()) a->OnDieHandler(h);
    });
  }
}

void APC::OnDieHandler(PlayerHealth*) {
  // Works only for an AI whose list contains Death_0; without it the machine logs an error and
  // stays in its state.
  if (mAPCFSMSystem) mAPCFSMSystem->SwitchState(int(StateID::Death_0));
}

void APC::Update() {
  // Held: a state may switch (and the machine go) while it runs.
  std::shared_ptr<APCFSMSystem> machine = mAPCFSMSystem;
  if (machine && machine->currentFSMState) {
    // The state is read once, so one that is switched to during this call gets its first Update on
    // the next frame.
    std::shared_ptr<FSMState> state = machine->currentFSMState;
    state->Update();
  }
}

void APC::OnDestroy() {
  // The listener is removed while mController is still set, as the token belongs to that
  // character's health; a token of 0 means nothing was subscribed.
  if (PlayerRootScript* hub = mController.get(); hub && hub->health && dieToken_)
    hub->health->RemoveDieEvent(dieToken_);
  dieToken_ = 0;
  if (mAPCFSMSystem) mAPCFSMSystem->Dispose();
  mAPCFSMSystem.reset();
  mController.reset();
}

// ---- state helpers ----

PlayerRootScript* APCState::Hub() const {
  // Null when the machine, the component or the character is gone, so callers test the result
  // before acting.
  APC* apc = mAPCFSMSystem ? mAPCFSMSystem->thisAPC.get() : nullptr;
  return apc ? apc->mController.get() : nullptr;
}

// Called on entering a state. Positions are read afresh later, but a torso that was missing here
// stays missing until a state takes the torsos again.
void APCState::TakeTorsos() {
  PlayerRootScript* hub = Hub();
  PlayerRootScript* player = PlayerRootScript::self();
  thisTransform = hub && hub->rigTorso ? hub->rigTorso->transform() : nullptr;
  targetTransform = player && player->rigTorso ? player->rigTorso->transform() : nullptr;
}

float APCState::DistanceSq() const {
  // A missing torso counts as infinitely far, so the "close enough" tests fail and the "too far"
  // tests succeed.
  if (!thisTransform || !targetTransform) return std::numeric_limits<float>::infinity();
  // The squared length saves a root, so callers square their limits: 3 units away gives 9, to be
  // compared with limit * limit.
  return (targetTransform->position() - thisTransform->position()).sqrMagnitude();
}

float APCState::DeltaZ() const {
  // Positive when the target lies toward larger z; 0 also stands for a missing torso.
  if (!thisTransform || !targetTransform) return 0;
  return targetTransform->position().z - thisTransform->position().z;
}

bool APCState::HasWeapon() const {
  PlayerRootScript* hub = Hub();
  return hub && hub->aggress && hub->aggress->attachedArmed();
}

// Stricter than HasWeapon: an attached weapon that is not a gun passes there and fails here.
bool APCState::HasGun() const {
  PlayerRootScript* hub = Hub();
  ArmedForcesGun* gun = hub && hub->aggress ? hub->aggress->attachedArmed() : nullptr;
  return gun && gun->isGun;
}

// Fires the gun directly from its muzzle along the aim transform's forward, so the aim has to be
// set beforehand. Without a weapon, muzzle or aim transform nothing happens.
void APCState::Fire() const {
  PlayerRootScript* hub = Hub();
  ArmedForcesGun* gun = hub && hub->aggress ? hub->aggress->attachedArmed() : nullptr;
  rt::Transform* muzzle = gun ? gun->attackTransformFollower.get() : nullptr;
  rt::Transform* aim = hub ? hub->aimTargetTransform.get() : nullptr;
  if (muzzle && aim) gun->WillAttackThisArmerInterface(true, muzzle->position(), aim->forward());
}

void APCState::AimAtTarget() const {
  PlayerRootScript* hub = Hub();
  if (hub && hub->aimTargetTransform && targetTransform) hub->aimTargetTransform->LookAt(targetTransform.get());
}

float APCState::Now() { return rt::Time::time(); }

// ---- states ----

void Idle_0::Initialize(FSMSystem* s, StateData*) { mAPCFSMSystem = static_cast<APCFSMSystem*>(s); }
// Takes no settings, like Idle_0. The static_cast here and in the other states relies on
// GetAPCFSMSystem passing an APCFSMSystem.
void Death_0::Initialize(FSMSystem* s, StateData*) { mAPCFSMSystem = static_cast<APCFSMSystem*>(s); }

void Hover::Initialize(FSMSystem* s, StateData* d) {
  mAPCFSMSystem = static_cast<APCFSMSystem*>(s);
  // The cast gives null for a missing record as well as for one of another type, and Update then
  // returns at once.
  mHoverData = dynamic_cast<HoverData*>(d);
  if (mHoverData) isLeftOrRight = mHoverData->isLeftOrRightWhenStart;
}

void Hover::DoBeforeEntering() { currentMarkTime = Now(); }

void Hover::Update() {
  PlayerRootScript* hub = Hub();
  if (!mHoverData || !hub) return;
  // One cycle is a move, a pause and a turn: with a duration of 2 and an interval of 1, it moves
  // until 2 s, makes no move until 3 s, then flips the side and starts over.
  const float since = Now() - currentMarkTime;
  if (since <= mHoverData->hoverDuration) {
    hub->Move(isLeftOrRight ? mHoverData->hoverSpeed : -mHoverData->hoverSpeed);
  } else if (since > mHoverData->hoverDuration + mHoverData->intervalTime) {
    isLeftOrRight = !isLeftOrRight;
    currentMarkTime = Now();
  }
}

void FixedShoot_0::Initialize(FSMSystem* s, StateData* d) {
  mAPCFSMSystem = static_cast<APCFSMSystem*>(s);
  mFixedShoot_0Data = dynamic_cast<FixedShoot_0Data*>(d);
}

void FixedShoot_0::Aim(const FixedShoot_0DataExtra& step) const {
  PlayerRootScript* hub = Hub();
  if (hub && hub->aimTargetTransform) hub->aimTargetTransform->SetEulerAngles(step.shootEulerAngles);
}

void FixedShoot_0::DoBeforeEntering() {
  TakeTorsos();
  currentFixedShoot_0DataExtrasIndex = 0;
  currentFixedShoot_0DataExtras = mFixedShoot_0Data ? &mFixedShoot_0Data->mFixedShoot_0DataExtras_0 : nullptr;
  currentMarkTime = Now();
  if (currentFixedShoot_0DataExtras && !currentFixedShoot_0DataExtras->empty()) {
    const FixedShoot_0DataExtra& first = currentFixedShoot_0DataExtras->front();
    // Dating the mark back by one interval makes the first step due almost at once instead of
    // after a full wait. The shooting, beating, chasing and guarding states below do the same.
    currentMarkTime = Now() - first.shootIntervalTime;
    Aim(first);
  }
  // Remembers which side the target is on, so that Update can tell when it crosses over.
  currentDirectionFactor = DeltaZ();
}

void FixedShoot_0::Update() {
  if (!mFixedShoot_0Data || !currentFixedShoot_0DataExtras) return;
  const int i = currentFixedShoot_0DataExtrasIndex;
  // A sequence that does not loop ends here, with its index resting one past the last step.
  if (i < 0 || size_t(i) >= currentFixedShoot_0DataExtras->size()) return;
  const float dz = DeltaZ();
  // Only a change of sign swaps the lists; a dz of 0, which a missing torso also gives, keeps the
  // current one.
  if ((dz > 0 && currentDirectionFactor < 0) || (dz < 0 && currentDirectionFactor > 0)) {
    currentDirectionFactor = dz;
    currentMarkTime = Now() - (*currentFixedShoot_0DataExtras)[size_t(i)].shootIntervalTime;
    currentFixedShoot_0DataExtras =
        dz > 0 ? &mFixedShoot_0Data->mFixedShoot_0DataExtras_0 : &mFixedShoot_0Data->mFixedShoot_0DataExtras_1;
    if (size_t(i) < currentFixedShoot_0DataExtras->size()) Aim((*currentFixedShoot_0DataExtras)[size_t(i)]);
  }
  // The index carries over to the other list, which may be shorter: at step 3, a list of two has
  // nothing to fire.
  if (size_t(i) >= currentFixedShoot_0DataExtras->size()) return;
  const FixedShoot_0DataExtra& step = (*currentFixedShoot_0DataExtras)[size_t(i)];
  if (!Passed(currentMarkTime, step.shootIntervalTime)) return;
  // Without a weapon the step is still used up, since the mark and the index advance either way.
  if (HasWeapon()) {
    Aim(step);
    Fire();
  }
  currentMarkTime = Now();
  ++currentFixedShoot_0DataExtrasIndex;
  if (size_t(currentFixedShoot_0DataExtrasIndex) >= currentFixedShoot_0DataExtras->size() && mFixedShoot_0Data->isLoop)
    currentFixedShoot_0DataExtrasIndex = 0;
}

void AutoShoot_0::Initialize(FSMSystem* s, StateData* d) {
  mAPCFSMSystem = static_cast<APCFSMSystem*>(s);
  mAutoShoot_0Data = dynamic_cast<AutoShoot_0Data*>(d);
}

void AutoShoot_0::DoBeforeEntering() {
  TakeTorsos();
  currentAutoShoot_0DataExtrasIndex = 0;
  currentMarkTime = Now();
  if (mAutoShoot_0Data && !mAutoShoot_0Data->mAutoShoot_0DataExtras.empty())
    currentMarkTime = Now() - mAutoShoot_0Data->mAutoShoot_0DataExtras.front().shootIntervalTime;
}

void AutoShoot_0::Update() {
  if (!mAutoShoot_0Data) return;
  const auto& steps = mAutoShoot_0Data->mAutoShoot_0DataExtras;
  const int i = currentAutoShoot_0DataExtrasIndex;
  if (i < 0 || size_t(i) >= steps.size()) return;
  // Aiming and shooting share one mark. With an aim time of 0.2 and a shot interval of 1, the bot
  // follows the target on each frame from 0.2 s after a shot until the next one, which resets the
  // mark.
  if (Passed(currentMarkTime, mAutoShoot_0Data->aimAtIntervalTime)) {
    if (HasGun()) AimAtTarget();
    if (DistanceSq() > mAutoShoot_0Data->shootRange * mAutoShoot_0Data->shootRange)
      mAPCFSMSystem->SwitchState(int(StateID::Chase_0));
  }
  if (!Passed(currentMarkTime, steps[size_t(i)].shootIntervalTime)) return;
  // Losing the gun leads to Beat_0, which in turn goes back to AutoShoot_0 once a gun is in hand.
  if (!HasGun()) {
    mAPCFSMSystem->SwitchState(int(StateID::Beat_0));
    return;
  }
  Fire();
  currentMarkTime = Now();
  ++currentAutoShoot_0DataExtrasIndex;
  // Only a looping sequence starts again; otherwise the index stays at the end and the check at
  // the top stops further updates, including the range check.
  if (size_t(currentAutoShoot_0DataExtrasIndex) >= steps.size() && mAutoShoot_0Data->isLoop)
    currentAutoShoot_0DataExtrasIndex = 0;
}

void Beat_0::Initialize(FSMSystem* s, StateData* d) {
  mAPCFSMSystem = static_cast<APCFSMSystem*>(s);
  mBeat_0Data = dynamic_cast<Beat_0Data*>(d);
}

void Beat_0::DoBeforeEntering() {
  TakeTorsos();
  currentBeat_0DataExtrasIndex = 0;
  currentMarkTime = Now();
  if (mBeat_0Data && !mBeat_0Data->mBeat_0DataExtras.empty())
    currentMarkTime = Now() - mBeat_0Data->mBeat_0DataExtras.front().beatIntervalTime;
}

void Beat_0::Update() {
  if (!mBeat_0Data) return;
  const auto& steps = mBeat_0Data->mBeat_0DataExtras;
  const int i = currentBeat_0DataExtrasIndex;
  // The whole update waits for the step's interval, so a new gun or a target out of range is
  // noticed only when a blow is due.
  if (i < 0 || size_t(i) >= steps.size() || !Passed(currentMarkTime, steps[size_t(i)].beatIntervalTime)) return;
  if (HasGun()) {
    mAPCFSMSystem->SwitchState(int(StateID::AutoShoot_0));
    return;
  }
  // The range is tested before moving, so no blow is tried at a target beyond beatRange.
  if (DistanceSq() > mBeat_0Data->beatRange * mBeat_0Data->beatRange) {
    mAPCFSMSystem->SwitchState(int(StateID::Chase_0));
    return;
  }
  PlayerRootScript* hub = Hub();
  if (!hub) return;
  // The sign of DeltaZ chooses the side toward the target; a difference of exactly 0 goes to -1.
  hub->Move(DeltaZ() > 0 ? 1.0f : -1.0f);
  AimAtTarget();
  if (hub->aggress) hub->aggress->Attack();
  currentMarkTime = Now();
  ++currentBeat_0DataExtrasIndex;
  if (size_t(currentBeat_0DataExtrasIndex) >= steps.size() && mBeat_0Data->isLoop) currentBeat_0DataExtrasIndex = 0;
}

void Chase_0::Initialize(FSMSystem* s, StateData* d) {
  mAPCFSMSystem = static_cast<APCFSMSystem*>(s);
  mChase_0Data = dynamic_cast<Chase_0Data*>(d);
}

void Chase_0::DoBeforeEntering() {
  TakeTorsos();
  // Makes the first obstacle check due almost at once; without a record nothing is subtracted.
  currentMarkTime = Now() - (mChase_0Data ? mChase_0Data->jumpIntervalTime : 0);
}

void Chase_0::Update() {
  if (!mChase_0Data) return;
  const Chase_0Data& d = *mChase_0Data;
  const float dist = DistanceSq();
  // Tested first, so a target that is too far, or has no torso, ends the chase before any other
  // choice.
  if (dist > d.stopChase_0DistanceForGuard * d.stopChase_0DistanceForGuard) {
    mAPCFSMSystem->SwitchState(int(StateID::Guard_0));
    return;
  }
  const bool gun = HasGun();
  // The stopping distance depends on what is in hand. With 6 for shooting and 2 for beating, a
  // target 4 units away stops a gunman, as 16 <= 36, while an unarmed bot runs on, as 16 > 4.
  const float stop = gun ? d.stopChase_0DistanceForShoot : d.stopChase_0DistanceForBeat;
  if (dist <= stop * stop) {
    mAPCFSMSystem->SwitchState(int(gun ? StateID::AutoShoot_0 : StateID::Beat_0));
    return;
  }
  PlayerRootScript* hub = Hub();
  if (!hub) return;
  hub->Move(DeltaZ() > 0 ? d.chaseSpeed : -d.chaseSpeed);
  // The move above happens on each update; only the obstacle check below is held to the interval.
  if (!Passed(currentMarkTime, d.jumpIntervalTime) || !thisTransform) return;
  // Looks 2 units along the torso's forward, on the configured obstacle layers only, and jumps
  // when something is there.
  if (rt::Physics::Raycast(thisTransform->position(), thisTransform->forward(), reuseRaycastHit, 2,
                           d.detectObstacleLayerMask)) {
    hub->Jump(false, false);
    hub->motivationStatus = MotivationStatus::Nothing;
  }
  // Reset on a miss too, so the interval separates checks rather than jumps.
  currentMarkTime = Now();
}

void SwitchStateForDistance::Initialize(FSMSystem* s, StateData* d) {
  mAPCFSMSystem = static_cast<APCFSMSystem*>(s);
  mSwitchStateForDistanceData = dynamic_cast<SwitchStateForDistanceData*>(d);
}

void SwitchStateForDistance::DoBeforeEntering() {
  TakeTorsos();
  currentMarkTime = Now() - (mSwitchStateForDistanceData ? mSwitchStateForDistanceData->detectIntervalTime : 0);
}

void SwitchStateForDistance::Update() {
  if (!mSwitchStateForDistanceData) return;
  const SwitchStateForDistanceData& d = *mSwitchStateForDistanceData;
  // Runs in two phases: 0 polls the distance, 1 waits out the delay. Once the target has been seen
  // in range, the switch follows even if it moves away during the delay.
  if (timingState == 0) {
    if (!Passed(currentMarkTime, d.detectIntervalTime)) return;
    if (DistanceSq() <= d.distance * d.distance) timingState = 1;
    // One mark serves both phases: after a hit it times the delay, after a miss the next poll.
    // With a distance of 5, a target 4 away is a hit, as 16 <= 25.
    currentMarkTime = Now();
  } else if (Passed(currentMarkTime, d.switchStateDelayTime)) {
    mAPCFSMSystem->SwitchState(int(d.eStateID));
  }
}

void Guard_0::Initialize(FSMSystem* s, StateData* d) {
  mAPCFSMSystem = static_cast<APCFSMSystem*>(s);
  mGuard_0Data = dynamic_cast<Guard_0Data*>(d);
}

void Guard_0::DoBeforeEntering() {
  TakeTorsos();
  currentMarkTime = Now() - (mGuard_0Data ? mGuard_0Data->detectIntervalTime : 0);
}

void Guard_0::Update() {
  if (!mGuard_0Data) return;
  const Guard_0Data& d = *mGuard_0Data;
  // Distance and weapon are looked at once per interval, not on each frame.
  if (!Passed(currentMarkTime, d.detectIntervalTime)) return;
  const float dist = DistanceSq();
  const bool armed = HasWeapon(), gun = HasGun();
  // An empty-handed bot answers to the beating distance and a gunman to the shooting distance,
  // while another weapon satisfies either test. With 3 and 8, a target 5 units away rouses a bot
  // holding any weapon but not an empty-handed one. Chase_0 then decides how to fight.
  if ((!gun && dist <= d.stopGuard_0DistanceForBeat * d.stopGuard_0DistanceForBeat) ||
      (armed && dist <= d.stopGuard_0DistanceForShoot * d.stopGuard_0DistanceForShoot))
    mAPCFSMSystem->SwitchState(int(StateID::Chase_0));
  currentMarkTime = Now();
}

}  // namespace AI::FSM::APC
