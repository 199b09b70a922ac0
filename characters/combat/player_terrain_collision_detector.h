#pragma once
// Records ground and wall contacts of one body part for the character's information component.
#include "runtime/engine/component.h"
#include "runtime/math/vector.h"

class PlayerInfo;

class PlayerTerrainCollisionDetector : public rt::ScriptBehaviour {
 public:
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const rt::Collision& c) override { CheckCollision(c); }
  void OnCollisionStay(const rt::Collision& c) override { CheckCollision(c); }

  void CheckCollision(const rt::Collision& c);
  // Stores a wall.
  void ResetTerrainInfo(const rt::Vector3& normal);
  // Stores a ground point.
  void ResetTerrainInfoMin(const rt::Vector3& pos);

  bool IsInTerrain = false;
  rt::Vector3 detectPos;
  bool changed = false;
  rt::Ref<PlayerInfo> info;

 private:
  bool stepped_ = false;      // a physics step ran in this frame
  bool clearAtStep_ = false;  // a frame passed without a step: the next step starts from no contact
};
