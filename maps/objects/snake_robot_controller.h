#pragma once
// The snake robot hazard: several rigid bodies that wriggle over the level, chase the nearest
// living character, hold its hip against the snake's centre and bite it. Every client simulates
// its own snake; only its creation and its target are shared, the host picks targets and only the
// host's bites change hit points.
#include <cstdint>
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/vector.h"
#include "runtime/physics/physics.h"

class PlayerInfo;
class PlayerRootScript;
class SyncableSnake;

// The snake template a spawn names.
enum class SnakeSpawnType : int32_t { Normal = 1, Small = 2 };

class SnakeRobotController : public rt::ScriptBehaviour {
 public:
  // Seconds since creation; the snake is inert for the first 0.5 s.
  float hpTime = 0;
  int32_t SpawnIndex = 0;  // carried, not read
  // Credited with the bites; only found when networked.
  rt::Ref<PlayerRootScript> ownner;
  // Every active rigid body among the snake's children, taken at start.
  std::vector<rt::Ref<rt::Rigidbody>> attachedAllRigidbodies;
  // The target's hip body; null: no target.
  rt::Ref<rt::Rigidbody> ateRigidbody;
  rt::Ref<PlayerRootScript> eatedPlayer;
  // Seconds since the last bite or target change; past 10 the target is let go.
  float hasNotDamageTimer = 0;
  // Set on the template; without it the snake does nothing.
  rt::Ref<rt::Rigidbody> rigidbodyOfCenterInThisGameObject;
  // Chase and roam strength, varied by ±10 % at creation.
  float runableVelcityFactor = 8182;
  // Downward part of the hold.
  float addedForApplyForceJustSkey = 1;
  rt::Ref<SyncableSnake> syncSnake;
  // Bite reach in the y-z plane.
  float affectWildFactor = 1;
  // x: wobble phase (integer 0..9), y: wobble frequency [0.25, 2], z: the bite clock.
  rt::Vector3 autoGenableV3{1, 1, 1};
  // Pulling part of the hold.
  float addedForApplyForceJustOnly = 1;
  // Seconds between bites.
  float touchTime = 0.4f;
  // Mode of the chase and hold forces.
  rt::ForceMode type = rt::ForceMode::Acceleration;
  // The snake's own info; while it reports not alive the snake is inert.
  rt::Ref<PlayerInfo> selfData;

  // Search radius around the centre, and the bite.
  static constexpr float kSearchRange = 10;
  static constexpr int kBite = 5;
  static constexpr float kLetGoAfter = 10;

  // The target from the host (or a received message); null clears it.
  void SyncNewTarget(PlayerRootScript* controller);

  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  void ApplyAddedToCenterRigidbody(rt::Rigidbody* centre, float dt);
  void ApplySelfRigidbodyForce(const rt::Vector3& dir, float dt);
  void Hold(rt::Rigidbody* centre, float dt);
  void Roam(rt::Rigidbody* centre, float t, float dt);
  void SearchAsHost(rt::Rigidbody* centre);
  void CheckIsNetwordFalseBite(rt::Rigidbody* centre);
};

// Keeps a visual body part at depth 2 beside its target, turned side-on.
class FollowSnakeBody : public rt::ScriptBehaviour {
 public:
  rt::Ref<rt::Transform> target;
  float offsetY = 0;
  void Update() override;
};

// Keeps the head at depth 2 beside its target, turned as the target is.
class FollowSnakeHead : public rt::ScriptBehaviour {
 public:
  rt::Ref<rt::Transform> target;
  float offsetY = 0;
  rt::Ref<SnakeRobotController> snake;
  float yy = 0, xx = 0;  // not read
  void Start() override;
  void Update() override;
};
