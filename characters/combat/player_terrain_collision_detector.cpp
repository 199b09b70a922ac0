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
  // A ground contact stays visible for the frame after it was registered. Contacts come only with
  // physics steps: in slow motion several frames pass between two steps, and a contact that lapsed
  // in them would take the stand lift away at the next step and fold the character. So a frame
  // without a step keeps what the last step saw, and the next step begins from no contact.
  if (stepped_ || changed) {
    IsInTerrain = changed;
  } else {
    clearAtStep_ = true;
  }
  changed = false;
  stepped_ = false;
}

void PlayerTerrainCollisionDetector::FixedUpdate() {
  stepped_ = true;
  if (!clearAtStep_) return;
  clearAtStep_ = false;
  IsInTerrain = false;
}
