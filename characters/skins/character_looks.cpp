#include "characters/skins/character_looks.h"

#include "characters/combat/player_info.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/transform.h"

namespace Skin {
void SetSkinPartColor::SetColor() {
  auto* root = transform()->root();
  auto* info = root ? root->GetComponent<PlayerInfo>() : nullptr;
  if (!info) return;
  color = info->myColor;
  ++applied;
}
}  // namespace Skin
