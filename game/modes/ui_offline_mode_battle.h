#pragma once
// The offline HUD: the time left of a timed offline run and the star gauges the scripts fill.
#include <string>
#include <vector>

#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"

class UIOfflineModeBattle : public rt::ScriptBehaviour {
 public:
  static UIOfflineModeBattle* ins() { return ins_.get(); }

  // "MM:SS:HH" (minutes, seconds, hundredths) of `t` seconds, t >= 0: 75.5 gives "01:15:50".
  static void ConvertFloatToTime(float t, std::string& out);
  // The time left, never below 0.
  void SetCurrTime(float seconds);
  // Gauge `index` (from 1) filled to `precent`, clamped to 0..1; other indexes change nothing.
  void SetImgupsFillamount(int index, float precent);

  void Awake() override;
  void OnDestroy() override;

  rt::Ref<rt::Text> CurrTime;
  std::vector<rt::Ref<rt::Image>> imgups;

 private:
  std::string text_;  // kept: the clock's text each frame allocates nothing
  static inline rt::Ref<UIOfflineModeBattle> ins_;
  friend struct UIOfflineModeBattleReset;
};
