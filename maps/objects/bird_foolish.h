#pragma once
// A decorative bird: it flies away when a character touches it and lands again somewhere else.
// Each client runs its own; nothing is synced.
#include <cstdint>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"
#include "runtime/math/vector.h"

class BirdFoolish : public rt::ScriptBehaviour {
 public:
  enum class Status : int32_t { Idle = 0, Die = 1, In = 2, InStanding = 3, Out = 4, Waiting = 5 };
  // Landings split at this z: beyond it the bird comes in from the right.
  static constexpr float kLandSplitZ = 3;

  rt::Ref<rt::Animator> bird_ani;
  rt::Ref<rt::ParticleSystem> bird_part;
  float PositionInZ_MAX = 12;
  float PositionInZ_MIN = -12;
  float PositionInY = -1.1f;
  float PositionOutZ_MAX = 12;
  float PositionOutZ_MIN = -12;
  float PositionOutY = 10;
  rt::Vector3 target;
  float FlySpeed = 0.1f;
  float FlyOutSpeed = 1;
  rt::Ref<rt::BoxCollider> collider;
  rt::Ref<rt::Transform> tar;
  Status s = Status::Die;
  rt::Vector3 pos_awake;
  float waiting_time = 0;
  float die_time = 0;

  void PlayOut();
  void PlayIn();

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnCollisionEnter(const rt::Collision& c) override;
  void OnTriggerEnter(rt::Collider* other) override;

 private:
  void Touched(rt::GameObject* other);
  void Show();
  void Face(float yaw);
};
