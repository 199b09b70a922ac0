#include "characters/combat/player_terrain_collision_detector.h"

#include <cmath>

#include "characters/combat/player_info.h"
#include "foundation/config/const.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/physics.h"

void PlayerTerrainCollisionDetector::Start() {
  if (auto* root = transform()->root()) info = root->GetComponent<PlayerInfo>();
}

void PlayerTerrainCollisionDetector::CheckCollision(const rt::Collision& c) {
  if (c.contactCount() <= 0) return;
  rt::GameObject* other = c.gameObject();
  if (!other) return;
  rt::Transform* otherRoot = other->transform()->root();
  if (otherRoot == transform()->root()) return;
  if (CONST::Layer::IsPlayerLayer(otherRoot->gameObject()->layer())) return;
  rt::ContactPoint p = c.GetContact(0);
  float angle = rt::Vector3::Angle(rt::Vector3::up, p.normal);
  if (angle > 95) return;
  if (angle > 76) {
    ResetTerrainInfo(p.normal);
    return;
  }
  detectPos = p.point;
  changed = true;
  IsInTerrain = true;
}

void PlayerTerrainCollisionDetector::ResetTerrainInfo(const rt::Vector3& normal) {
  if (!info) return;
  info->verticalTerrainDirNormal = normal;
  info->timeVertialTerrain = 0;
}

void PlayerTerrainCollisionDetector::ResetTerrainInfoMin(const rt::Vector3& pos) {
  detectPos = pos;
  changed = true;
  IsInTerrain = true;
}

void PlayerTerrainCollisionDetector::Update() {
  // A ground contact stays visible for the frame after it was registered.
  if (changed) changed = false;
  else IsInTerrain = false;
}
