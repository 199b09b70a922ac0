#pragma once
// Attack and weapons of a character: the members the punch processor and the body systems read.
#include <unordered_set>
#include <vector>

#include "runtime/engine/component.h"

namespace rt {
class AudioClip;
class AudioSource;
class Rigidbody;
class Transform;
}  // namespace rt
class ScreenShocker;

class PlayerAggress : public rt::MonoBehaviour {
 public:
  void Awake() override;

  // 1.01 unarmed, 1 armed.
  float motivateFactor = 1.01f;
  std::vector<rt::Ref<rt::AudioClip>> stampClips;
  rt::Ref<rt::AudioSource> audioSource;
  float timeStampRun = 0;
  bool stampUp = false;
  rt::Ref<rt::Transform> miaTargetTransform;
  ScreenShocker* socker = nullptr;
  float stampingHitStrength = 0;
  rt::Ref<rt::Rigidbody> torsoRigidbody;
  // What the current swing has struck already (instance ids).
  std::unordered_set<int> hasUsedTargetRigidbodySet;
  std::unordered_set<int> hasUsedTargetPlayersSet;
};
