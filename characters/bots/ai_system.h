#pragma once
// One bot's behaviour system: behaviours keyed by id, exactly one of them current. Behaviours ask
// the system to switch; a forced request is granted only upward in the id order, any other only
// with the current behaviour's consent.
#include <map>
#include <memory>

#include "runtime/engine/fwd.h"
#include "runtime/engine/object.h"

class AAIBehavior;
class PlayerRootScript;
// Behaviour ids; the switch rule compares them, so their order is the priority order.
enum class EBehavior : int {
  Idle = 1,
  Walk = 2,
  Chase = 3,
  PickUpWeapon = 4,
  Beat = 5,
  Shoot = 6,
  Splite = 100,
  LeafIdle = 101,
  LeafRunL = 102,
  LeafRunR = 103,
  LeafAttackL = 104,
  LeafAttackR = 105,
};

// What a behaviour goes for: an opponent, or an object (a weapon, the race finish).
class TargetData {
 public:
  TargetData& Reset(PlayerRootScript* p, rt::Transform* o);
  rt::Ref<PlayerRootScript> player;
  rt::Ref<rt::Transform> obj;
};

class AISystem {
 public:
  virtual ~AISystem();

  // The bot's system with its six behaviours, in Idle.
  static std::unique_ptr<AISystem> Create(PlayerRootScript* self);

  // Adds a behaviour under its id (once per id); the first one added becomes current.
  void AddState(std::unique_ptr<AAIBehavior> behavior);
  // Asks for a switch; see the rule above. Also re-enters Idle from Idle.
  void SwitchState(int stateID, bool force);
  void SwitchState(EBehavior id, bool force) { SwitchState(int(id), force); }

  // Listens to the bot's weapon changes.
  virtual void Ctor();
  // Stops listening.
  virtual void Dispose();
  // Every behaviour's SelfWeaponChange.
  void WeaponChangeEvent();
  void OnInspectorGUI();

  PlayerRootScript* Self() const { return self_.get(); }
  void SetSelf(PlayerRootScript* p) { self_ = p; }
  AAIBehavior* CurrentBehavior() const { return _currentBehavior; }
  // OnExit of the old behaviour, then OnEnter of the new one.
  void SetCurrentBehavior(AAIBehavior* b);
  AAIBehavior* GetBehavior(int id) const;

  std::map<int, std::unique_ptr<AAIBehavior>> m_Behaviors;
  // 0 before the first behaviour is added.
  int currentStateID = 0;

 private:
  rt::Ref<PlayerRootScript> self_;
  AAIBehavior* _currentBehavior = nullptr;
  // The weapon-change subscription on the attack component, 0 when none.
  uint64_t weaponToken_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
