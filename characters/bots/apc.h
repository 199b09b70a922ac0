#pragma once
// The tutorial's armed NPCs: a small state machine per NPC, built from the ConfigAIFSM entry of its
// AI id, runs the current state once per frame against the locally controlled character. Game time.
#include <map>
#include <memory>
#include <string>

#include "characters/bots/apc_fsm_config.h"
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/physics/physics.h"

class PlayerHealth;
class PlayerRootScript;
namespace AI::FSM {

class FSMSystem;

class FSMState {
 public:
  explicit FSMState(int id) : stateID(id) {}
  virtual ~FSMState() = default;
  int stateID = 0;
  virtual void Initialize(FSMSystem* mFSMSystem, StateData* mStateData) {}
  virtual void DoBeforeEntering() {}
  virtual void Update() {}
  virtual void DoBeforeLeaving() {}
  virtual void Dispose() {}
};

class FSMCommon {};

class FSMSystem {
 public:
  virtual ~FSMSystem() = default;
  // The first state added becomes current; a second state of one id is refused with a log line.
  virtual void AddState(std::shared_ptr<FSMState> targetFSMState);
  virtual void DeleteState(int targetStateID, bool isDispose);
  // Leaves the current state and enters the target (re-entering when it is the current one); an
  // id the machine does not hold is logged and ignored.
  virtual void SwitchState(int targetStateID);
  virtual void Dispose();

  std::shared_ptr<FSMState> currentFSMState;
  int currentFSMStateID = 0;
  std::map<int, std::shared_ptr<FSMState>> mFSMStateDic;
};

}  // namespace AI::FSM

namespace AI::FSM::APC {

class APC;

class APCFSMSystem : public FSMSystem {
 public:
  // Stores the owner and enters the starting state (logs when there is none).
  void Initialize(APC* thisAPC);
  void Dispose() override;
  rt::Ref<APC> thisAPC;
};

class APC : public rt::ScriptBehaviour {
 public:
  void Initialize(PlayerRootScript* mController, int aiID);
  void OnDieHandler(PlayerHealth* health);
  void Update() override;
  void OnDestroy() override;

  rt::Ref<PlayerRootScript> mController;
  std::shared_ptr<APCFSMSystem> mAPCFSMSystem;

 private:
  int dieToken_ = 0;
};

struct APCCommon {
  static APC* AddAI(PlayerRootScript* targetController, int aiID);
  // A machine with the states of that AI id (none for an unknown id).
  static std::shared_ptr<APCFSMSystem> GetAPCFSMSystem(int id);
};

// A state of an NPC: its machine, its hub, and the player's and its own torsos.
class APCState : public FSMState {
 public:
  using FSMState::FSMState;
  void Dispose() override { mAPCFSMSystem = nullptr; }

 protected:
  PlayerRootScript* Hub() const;
  // The NPC's and the player's torsos, taken on entry.
  void TakeTorsos();
  // Squared distance between the torsos (infinite without either).
  float DistanceSq() const;
  // The player's torso z minus the NPC's.
  float DeltaZ() const;
  bool HasGun() const;
  bool HasWeapon() const;
  void Fire() const;
  void AimAtTarget() const;
  static float Now();

  APCFSMSystem* mAPCFSMSystem = nullptr;
  rt::Ref<rt::Transform> thisTransform, targetTransform;
};

class Idle_0 : public APCState {
 public:
  Idle_0() : APCState(int(StateID::Idle_0)) {}
  void Initialize(FSMSystem* s, StateData*) override;
};
class Death_0 : public APCState {
 public:
  Death_0() : APCState(int(StateID::Death_0)) {}
  void Initialize(FSMSystem* s, StateData*) override;
};

class Hover : public APCState {
 public:
  Hover() : APCState(int(StateID::Hover)) {}
  void Initialize(FSMSystem* s, StateData* d) override;
  void DoBeforeEntering() override;
  void Update() override;
  const HoverData* mHoverData = nullptr;
  float currentMarkTime = 0;
  bool isLeftOrRight = false;
};

class FixedShoot_0 : public APCState {
 public:
  FixedShoot_0() : APCState(int(StateID::FixedShoot_0)) {}
  void Initialize(FSMSystem* s, StateData* d) override;
  void DoBeforeEntering() override;
  void Update() override;
  const FixedShoot_0Data* mFixedShoot_0Data = nullptr;
  const rt::Array<FixedShoot_0DataExtra>* currentFixedShoot_0DataExtras = nullptr;
  int currentFixedShoot_0DataExtrasIndex = 0;
  float currentMarkTime = 0;
  float currentDirectionFactor = 0;

 private:
  void Aim(const FixedShoot_0DataExtra& step) const;
};

class AutoShoot_0 : public APCState {
 public:
  AutoShoot_0() : APCState(int(StateID::AutoShoot_0)) {}
  void Initialize(FSMSystem* s, StateData* d) override;
  void DoBeforeEntering() override;
  void Update() override;
  const AutoShoot_0Data* mAutoShoot_0Data = nullptr;
  int currentAutoShoot_0DataExtrasIndex = 0;
  float currentMarkTime = 0;
};

class Beat_0 : public APCState {
 public:
  Beat_0() : APCState(int(StateID::Beat_0)) {}
  void Initialize(FSMSystem* s, StateData* d) override;
  void DoBeforeEntering() override;
  void Update() override;
  const Beat_0Data* mBeat_0Data = nullptr;
  int currentBeat_0DataExtrasIndex = 0;
  float currentMarkTime = 0;
};

class Chase_0 : public APCState {
 public:
  Chase_0() : APCState(int(StateID::Chase_0)) {}
  void Initialize(FSMSystem* s, StateData* d) override;
  void DoBeforeEntering() override;
  void Update() override;
  const Chase_0Data* mChase_0Data = nullptr;
  float currentMarkTime = 0;
  rt::RaycastHit reuseRaycastHit;
};

class SwitchStateForDistance : public APCState {
 public:
  SwitchStateForDistance() : APCState(int(StateID::SwitchStateForDistance)) {}
  void Initialize(FSMSystem* s, StateData* d) override;
  void DoBeforeEntering() override;
  void Update() override;
  const SwitchStateForDistanceData* mSwitchStateForDistanceData = nullptr;
  // 0 watching, 1 counting down (never reset).
  int timingState = 0;
  float currentMarkTime = 0;
};

class Guard_0 : public APCState {
 public:
  Guard_0() : APCState(int(StateID::Guard_0)) {}
  void Initialize(FSMSystem* s, StateData* d) override;
  void DoBeforeEntering() override;
  void Update() override;
  const Guard_0Data* mGuard_0Data = nullptr;
  float currentMarkTime = 0;
};

}  // namespace AI::FSM::APC
