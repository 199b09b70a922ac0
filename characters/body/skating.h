#pragma once
// Slippery level surfaces. A skating surface (a trigger) takes over a character whose body enters
// it: walking stops pushing the body and every body part is pushed along z by the character's
// sliding factor (up a slope too), until more than 10 frames after its last body collider left.
// Only one surface acts on a character at a time. A damping surface slows the factor on contact.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"

class PlayerInfo;
class PlayerRootScript;

class Skating : public rt::ScriptBehaviour {
 public:
  struct SkatingData {
    rt::Ref<PlayerRootScript> mController;
    int triggerReferenceCount = 0;
    // The frame of the last exit, or of the first entry.
    int triggerExitFrameCount = 0;
    void SetData(PlayerRootScript* controller, int referenceCount, int exitFrame);
    void OnRecycle() { SetData(nullptr, 0, 0); }
  };

  float forceFactor = 2800;
  // The factor a resting character gets on a slope.
  float slopeStartDisplacementFactor = 0.5f;
  // The surface's slope in radians (0 flat).
  float slopeRadian = 0;
  // The bound of the slope's tangent.
  float slopeRadianForForceFactor = 3;
  // The current push, shared by all surfaces and recomputed per character.
  static inline float reuseForce = 0;

  static std::shared_ptr<SkatingData> Spawn();
  static void Recycle(const std::shared_ptr<SkatingData>& targetSkatingData);
  // True, with the character's information, for a body collider of a character on a player layer.
  static bool JudgeTriggerCommonPart(rt::Collider* targetCollider, PlayerInfo*& info);

  void Start() override;
  void OnDestroy() override;
  void OnTriggerEnter(rt::Collider* other) override;
  void OnTriggerExit(rt::Collider* other) override;
  void Update() override;

  // By the character's account id.
  std::map<int64_t, std::shared_ptr<SkatingData>> mSkatingDataDic;
  std::vector<int64_t> reuseIntList;

 private:
  bool started_ = false;
  static inline std::vector<std::shared_ptr<SkatingData>> mSkatingDataPool;
  static inline int mSkatingDataPoolReferenceCount = 0;
  friend struct SkatingReset;
};

// A damping surface: on contact a body's character slides slower, down to rest.
class SkatingAttenuation : public rt::ScriptBehaviour {
 public:
  float attenuationFactor = 0.5f;
  void OnCollisionStay(const rt::Collision& collision) override;
};
