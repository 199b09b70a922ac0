#pragma once
// The bullet a gun launches: a copy of the gun's bullet template carrying a simulator. Launching
// places and aims it in the y-z plane and names its shooter; its start sets its life, its start
// position check and its body. The straight, reusable variant (the laser's beam) is launched
// again and again and reports its hits to listeners.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

#include "foundation/core/token_listeners.h"
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/vector.h"
#include "runtime/physics/physics.h"

class BallisticCollisionChecker;
class PlayerRootScript;

// What a bullet leaves behind at its end.
enum class BulletType : int { None = 0, BlackHole = 1, Explosion3 = 2 };
// Where the start position check begins.
enum class RaycastStartType : int { Self = 0, RightHand = 1 };

class BallisticSimulater : public rt::ScriptBehaviour {
 public:
  struct Param {
    // Units per second squared, applied only when above 0.
    float gravity = 0;
    // The last step's displacement.
    rt::Vector3 dir;
    // Units per second.
    float speed = 90;
  };
  static constexpr float MAX_DISTANCE = 52.5f;
  static constexpr int32_t kAllLayers = -1;

  void Start() override { OnStarted(); }
  void Update() override;
  void FixedUpdate() override { Step(); }
  void OnDestroy() override { OnEnded(); }

  // One cast buffer shared by every simulator; valid only inside the step that filled it.
  static inline std::array<rt::RaycastHit, 10> Hits{};
  static inline const rt::RaycastHit HIT{};

  // ---- virtual steps, in slot order ----
  // Launch: placed at (0, y, z) of `position`, looking along `direction` (unless
  // `donotSimulateWithRot`), all layers, the shooter the character at the root of `ownner`.
  virtual void Init(rt::GameObject* ownner, const rt::Vector3& position, const rt::Vector3& direction);
  virtual void OnStarted();
  // One physics step of flight, casts and hit dispatch.
  virtual void Step();
  // The end: the end effect, unless the round is over.
  virtual void OnEnded();

  // Names the shooter of a simulator inside a launched bullet.
  void InitInChild(PlayerRootScript* damager);
  void CopyBaseMemberFromOther(const BallisticSimulater& other);

  bool DisableFullRaycastCheck = false;
  RaycastStartType _RaycastStartType = RaycastStartType::RightHand;
  float spread = 30;
  BulletType type = BulletType::None;
  rt::Vector3 normal;
  // The shooter's own character is never hit.
  bool ignoreSelf = false;
  bool donotSimulateWithRot = false;
  rt::Vector3 preFrameTransformPos;
  int32_t mask = 0;
  int32_t mask_except_myself = 0;
  // Characters are not hit.
  bool donotSimulateWithChatacter = false;
  float speed = 0;
  rt::Ref<BallisticCollisionChecker> collisionChecker;
  rt::Ref<PlayerRootScript> damager;
  rt::Ref<rt::GameObject> ownner;
  // Seconds of life; 0.1 or less means 180.
  float secondToDestroyAfter = 3;
  // What the bullet leaves behind at its end, and the sounds played on it.
  rt::Ref<rt::Prefab> endEffect;
  std::vector<rt::Ref<rt::AudioClip>> AudioClipList;
  float sinceLaunch = 0;
  float total_distance = 0;
  int32_t mCounterForRaycastStart = 0;
  int32_t HitFlag = 0;
  rt::RaycastHit hit_first;
  rt::RaycastHit hit_lastest;
  bool has_init = false;
  Param _params;
  rt::Vector3 velocity;
  rt::Vector3 pos_start;

 protected:
  // Into the y-z plane, where this step's flight starts; the start check's layers from `mask`.
  void EnterPlane();
  // The start position check begins at the shooter's right hand (without its own layer) or at
  // the bullet itself.
  void SetStartPosition();
  // The flight of one step; `straight` is the reusable variant's (velocity from its forward
  // each step, its own range, no drop accumulated).
  void Fly(bool straight);
  // False when the hit is one this bullet never takes (no transform, a character it passes, its
  // own shooter); `stop` then says whether the step ends there.
  bool Takes(const rt::RaycastHit& hit, bool& stop) const;
  // Offers a hit to the checker; true when it counts.
  virtual bool Offer(const rt::RaycastHit& hit);
};

// Straight and reusable: launched again, it starts its flight anew; hits go to its listeners.
class BallisticSimulaterExtra : public BallisticSimulater {
 public:
  using HitListener = std::function<void(BallisticSimulaterExtra*, const rt::RaycastHit&)>;
  static constexpr float MAX_DISTANCE = 700;

  void OnEnded() override;
  void Step() override;
  void Init(rt::GameObject* ownner, const rt::Vector3& position, const rt::Vector3& direction) override;
  void OnStarted() override;

  // A token for RemoveHitEvent.
  int AddHitEvent(HitListener listener);
  void RemoveHitEvent(int token);
  // Every listener gets this simulator and the hit.
  void ExecuteHitEvent(const rt::RaycastHit& hit);

  rt::Ref<rt::TrailRenderer> mTrailRenderer;
  rt::Ref<rt::Rigidbody> mRigidbody;

 protected:
  // Accepted hits go to the listeners; the bullet itself never ends on a hit.
  bool Offer(const rt::RaycastHit& hit) override;

 private:
  TokenListeners<BallisticSimulaterExtra*, const rt::RaycastHit&> hitEvent;
};

// An instant beam of three parallel rays: charged for a moment after each launch, it strikes
// every character and object on its line once, then reports its first hit to its listeners.
class BallisticSimulaterOfPhotonCannon : public BallisticSimulaterExtra {
 public:
  void Init(rt::GameObject* ownner, const rt::Vector3& position, const rt::Vector3& direction) override;
  void OnStarted() override;
  void OnEnded() override;
  void Step() override;

  int32_t searchUnitLayerMask = 133363712;
  float searchDistance = 32767;
  float delaySearchTime = 0.5f;
  float delaySearchMarkTime = 0;
  std::shared_ptr<std::vector<rt::RaycastHit>> reuseRaycastHits;
  float delayExecuteHitEventTime = 0.3f;
  rt::Ref<rt::ParticleSystem> delayShowEffectParticleSystem;
  // 0 idle, 1 charging, 2 reporting.
  int32_t timingPhase = 0;
  std::unordered_set<int32_t> currentUnitHashSet;
  rt::Ref<rt::Transform> mTransform;

 private:
  void Search();
  // The first hit of the last ray that struck anything, reported at the end of the shot.
  rt::RaycastHit reported_;
};

// A bullet that leaves a falling copy of its model where it ends.
class BallisticSimulaterShot : public BallisticSimulater {
 public:
  void OnEnded() override;

  rt::Ref<rt::Prefab> parentNodeTransform;
  rt::Ref<rt::Rigidbody> parentNodeRigidbody;
  rt::Ref<rt::Prefab> modelTransform;
  float modelDestroyAfterTime = 0;
  float forceRatio = 1;
};
