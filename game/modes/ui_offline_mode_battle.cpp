/*
 * Shows the offline clock and fills the gauges, sharing the clock format with the race HUD. Awake
 * registers the instance, and OnDestroy clears it only if no newer HUD has taken its place.
 */
#include "game/modes/ui_offline_mode_battle.h"

#include <algorithm>

#include "game/modes/ui_parkour_mode.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/type_registry.h"
#include "runtime/ui/canvas.h"

struct UIOfflineModeBattleReset {
  static void Run() { UIOfflineModeBattle::ins_.reset(); }
};
RT_STATIC_RESET(UIOfflineModeBattle, { UIOfflineModeBattleReset::Run(); });

RT_TYPE(UIOfflineModeBattle, rt::ScriptBehaviour) {
  t.Field("CurrTime", &UIOfflineModeBattle::CurrTime);
  t.Field("imgups", &UIOfflineModeBattle::imgups);
  t.Method("SetImgupsFillamount", &UIOfflineModeBattle::SetImgupsFillamount);
}

// The race HUD's clock text: the same minutes, seconds and hundredths.
void UIOfflineModeBattle::ConvertFloatToTime(float t, std::string& out) { UIParkourMode::TimeText(t, out); }

void UIOfflineModeBattle::Awake() { ins_ = this; }

void UIOfflineModeBattle::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
}

void UIOfflineModeBattle::SetCurrTime(float seconds) {
  // The formatter expects a time of at least 0, so an overrun such as -0.3 is shown as 00:00:00.
  ConvertFloatToTime(std::max(seconds, 0.0f), text_);
  if (rt::Text* t = CurrTime.get()) t->SetText(text_);
}

void UIOfflineModeBattle::SetImgupsFillamount(int index, float precent) {
  // Indexes count from 1: with three gauges, 1 fills element 0, 3 fills element 2, and 0 or 4 is
  // ignored.
  if (index < 1 || size_t(index) > imgups.size()) return;
  if (rt::Image* img = imgups[size_t(index - 1)].get()) img->SetFillAmount(std::clamp(precent, 0.0f, 1.0f));
}
