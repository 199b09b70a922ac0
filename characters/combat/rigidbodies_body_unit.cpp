#include "characters/combat/rigidbodies_body_unit.h"

#include "characters/combat/player_aggress.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"

void PlayerStampingHit::Start() {
  if (auto* root = transform()->root()) aggress = root->GetComponent<PlayerAggress>();
}

void PlayerStampingHit::Stamping() {
  if (!aggress) return;
  aggress->hasUsedTargetRigidbodySet.clear();
  aggress->hasUsedTargetPlayersSet.clear();
}
