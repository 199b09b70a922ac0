#pragma once
// A battle HUD boss bar with its fill image, as the HUD carries it; it hides itself when it starts.
#include "game/modes/ui_boss_health.h"
#include "runtime/engine/game_object.h"
#include "runtime/ui/canvas.h"

namespace bosstest {

inline UIBossHealth* MakeBossBar() {
  rt::GameObject* go = rt::GameObject::Create("BossBar");
  auto* bar = go->AddComponent<UIBossHealth>();
  bar->img = go->AddComponent<rt::Image>();
  return bar;
}

}  // namespace bosstest
