#pragma once
// Records ground and wall contacts of one body part for the character's information component.
#include "runtime/engine/component.h"
#include "runtime/math/vector.h"

class PlayerInfo;

class PlayerTerrainCollisionDetector : public rt::ScriptBehaviour {
 public:
  void Start() override;
  void Update() override;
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
};
