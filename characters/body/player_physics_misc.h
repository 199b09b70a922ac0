#pragma once
// The body's physics hub: registers the character with the entity layer and owns the physics parts
// the body systems work on (walking animator, step timer, stand-up state, movement).
#include <cmath>
#include <memory>
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/animation_curve.h"
#include "runtime/math/vector.h"

namespace DOTS {
class Entity;
}
class PlayerInfo;
class PlayerRootScript;
class PlayerPhysicsMisc;
class PlayerPhysicialAnimation;
class ScreenShocker;

// Values from peers are checked before they move a body.
inline bool IsVaild(float v) { return std::isfinite(v); }
inline bool IsVaild(const rt::Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

namespace PhysicsMisc {

class PhysicsBase {
 public:
  virtual ~PhysicsBase() = default;
  virtual void OnCreated() {}
  virtual void OnStarted() {}
  virtual void OnReleased() {}

  rt::Ref<PlayerPhysicsMisc> misc;
  rt::Ref<PlayerRootScript> controller;
};

class PlayerPhysicialAnimator : public PhysicsBase {
 public:
  void OnCreated() override;
  // One walking push of every limb animation.
  void PlayOneShot();
  std::vector<rt::Ref<PlayerPhysicialAnimation>> anis;
};

class PlayerStep : public PhysicsBase {
 public:
  float timeForTick = 0;
  std::vector<rt::Ref<rt::AudioClip>> soundArray;
  float soundsTick = 0;
};

class Standup : public PhysicsBase {
 public:
  float forceForGravitationalEnergy = 0;
  rt::AnimationCurve splineForStandLift;
  rt::AnimationCurve splineForStandLiftNormal;
  float JoyStickY = 0;
  bool enableForce = true;
  rt::Vector3 down{0, -1, 0};
};

class Movetivation : public PhysicsBase {
 public:
  void OnCreated() override;
  void OnStarted() override;

  void Motivate(float angle);
  void Motivate(bool isL);
  void ApplyRigidbodyJumpForOnce(rt::Rigidbody* rig);
  void ApplyRigidbodyOtherJumpInTheVerticalTerrain(rt::Rigidbody* rig, float factor, float factor2);
  void ApplyOthers();

  float rateForAdded = 3000;
  std::vector<rt::Ref<rt::AudioClip>> soundListForJump;
  rt::Vector3 flyNormal;
  // The scene's screen shaker, looked up at each use: it does not outlive the scene.
  ScreenShocker* screenShocker() const;
  rt::Vector3 forward{0, 0, 1};
  rt::Vector3 down{0, -1, 0};
  rt::Vector3 forceToMoveLeft;
};

}  // namespace PhysicsMisc

class PlayerPhysicsMisc : public rt::ScriptBehaviour {
 public:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  std::vector<PhysicsMisc::PhysicsBase*> _start;
  std::vector<PhysicsMisc::PhysicsBase*> _destroy;
  rt::Ref<PlayerInfo> info;
  rt::Ref<PlayerRootScript> controller;
  // The parts come with the template; the builder fills them before the hub is created.
  std::shared_ptr<PhysicsMisc::PlayerPhysicialAnimator> animator =
      std::make_shared<PhysicsMisc::PlayerPhysicialAnimator>();
  std::shared_ptr<PhysicsMisc::PlayerStep> step = std::make_shared<PhysicsMisc::PlayerStep>();
  std::shared_ptr<PhysicsMisc::Standup> stand = std::make_shared<PhysicsMisc::Standup>();
  std::shared_ptr<PhysicsMisc::Movetivation> move = std::make_shared<PhysicsMisc::Movetivation>();
  std::shared_ptr<DOTS::Entity> entity;
};
