#pragma once
// Idle: every 3 s a small random action (a leaf): stand and watch, run left or right, or step and
// punch left or right. Standing and running leaves run the search, which moves the bot on.
#include <map>
#include <memory>

#include "characters/bots/ai_behavior_search.h"

class AIBehaviorIdle : public AAIBehavior {
 public:
  using AAIBehavior::AAIBehavior;
  EBehavior ID() const override { return EBehavior::Idle; }
  float Duration() const override { return config.idleStateConfig.duration; }
  // Also builds the five leaves; the first becomes current.
  AAIBehavior* Initialize(const ConfigAIMainfest& config) override;
  // Enters the leaf when forced, when it is not the current one, or when the current one has
  // finished (an attack leaf after its punch or its refusal).
  void SwitchLeafState(int stateID, bool force) override;
  void OnEnter() override;
  void OnUpdate() override;
  // Not before Duration has passed since entry, then as the current leaf says.
  bool IsStatifySwitch() override;

  void AddState(std::unique_ptr<AAIBehavior> leaf);
  // Draws a leaf: 2 in 15 stand, 3 run left, 4 run right, 3 punch left, 3 punch right.
  void RandomBehavior();
  AAIBehavior* CurrentBehavior() const { return _currentBehavior; }
  void SetCurrentBehavior(AAIBehavior* leaf);
  // Whether the current leaf has nothing left to do.
  bool LeafFinished() const;

  std::map<int, std::unique_ptr<AAIBehavior>> m_Behaviors;
  // The period of the random re-pick, seconds.
  float m_FixedTime = 3;
  float m_ElapseTime = 0;
  int currentStateID = 0;

 private:
  AAIBehavior* _currentBehavior = nullptr;
};

class IdleLeafIdle : public AIBehaviorSearch {
 public:
  using AIBehaviorSearch::AIBehaviorSearch;
  EBehavior ID() const override { return EBehavior::LeafIdle; }
  float Duration() const override { return config.idleStateConfig.idleLeafDuration.duration; }
  bool IsStatifySwitch() override { return Now() - enterTime >= Duration(); }
};

class IdleLeafRunL : public AIBehaviorRun {
 public:
  using AIBehaviorRun::AIBehaviorRun;
  EBehavior ID() const override { return EBehavior::LeafRunL; }
  float Duration() const override { return config.idleStateConfig.idleLeafRunLDuration.duration; }
  bool IsStatifySwitch() override { return Now() - enterTime >= Duration(); }
  bool UseTargetDire() const override { return true; }
  bool IsLeft() const override { return true; }
};

class IdleLeafRunR : public AIBehaviorRun {
 public:
  using AIBehaviorRun::AIBehaviorRun;
  EBehavior ID() const override { return EBehavior::LeafRunR; }
  float Duration() const override { return config.idleStateConfig.idleLeafRunRDuration.duration; }
  bool IsStatifySwitch() override { return Now() - enterTime >= Duration(); }
  bool UseTargetDire() const override { return true; }
  bool IsLeft() const override { return false; }
};

// A step to one side and a punch that way, 0.1 s later; back to Idle at once when that side is
// not safe.
class IdleLeafAttack : public AIBehaviorRun {
 public:
  using AIBehaviorRun::AIBehaviorRun;
  void OnEnter() override;
  void OnUpdate() override;
  // The punch is done, or the side was unsafe: the leaf does nothing more.
  bool Finished() const { return !m_isCountDown; }
  bool m_isCountDown = false;
  float m_elapseTime = 0;

 protected:
  int Side() const { return IsLeft() ? 1 : -1; }
  void Step();
};

class IdleLeafAttackL : public IdleLeafAttack {
 public:
  using IdleLeafAttack::IdleLeafAttack;
  EBehavior ID() const override { return EBehavior::LeafAttackL; }
  bool IsLeft() const override { return true; }
};

class IdleLeafAttackR : public IdleLeafAttack {
 public:
  using IdleLeafAttack::IdleLeafAttack;
  EBehavior ID() const override { return EBehavior::LeafAttackR; }
  bool IsLeft() const override { return false; }
};
