/*
 * Drives a single boss bar through static calls that reach it by its registered instance, even
 * while its object is inactive. Awake registers the bar and Start hides it; SetBoss shows it and
 * binds the health that Update then reads, and CancleBoss hides it again.
 */
#include "game/modes/ui_boss_health.h"

#include "characters/combat/player_health.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"
#include "runtime/ui/canvas.h"

struct UIBossHealthReset {
  static void Run() { UIBossHealth::ins_.reset(); }
};
RT_STATIC_RESET(UIBossHealth, { UIBossHealthReset::Run(); });

RT_TYPE(UIBossHealth, rt::ScriptBehaviour) { t.Field("img", &UIBossHealth::img); }

void UIBossHealth::Awake() { ins_ = this; }

void UIBossHealth::Start() {
  ins_ = this;
  gameObject()->SetActive(false);
}

void UIBossHealth::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
}

void UIBossHealth::Update() {
  if (PlayerHealth* h = health.get(); h && img) img->SetFillAmount(h->BossHpRate());
}

void UIBossHealth::SetBoss(PlayerHealth* handler) {
  UIBossHealth* bar = ins();
  if (!bar) return;
  bar->gameObject()->SetActive(true);
  bar->health = handler;
}

void UIBossHealth::SetHpRate(float rate) {
  // With a boss bound and the bar shown, the next Update replaces this fill with the boss's own
  // rate.
  if (UIBossHealth* bar = ins(); bar && bar->img) bar->img->SetFillAmount(rate);
}

void UIBossHealth::ActiveBoss() {
  if (UIBossHealth* bar = ins()) bar->gameObject()->SetActive(true);
}

void UIBossHealth::CancleBoss() {
  UIBossHealth* bar = ins();
  if (!bar) return;
  if (bar->img) bar->img->SetFillAmount(1);
  bar->gameObject()->SetActive(false);
}
