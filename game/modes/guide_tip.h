#pragma once
// A text tip of the tutorial map, shown and hidden by number; it keeps the visibility it was
// placed with until an action changes it.
#include "game/modes/guide_id_table.h"
#include "runtime/engine/component.h"

class GuideTip : public rt::ScriptBehaviour {
 public:
  void Awake() override;
  void OnDestroy() override;

  static GuideTip* GetTip(int id) { return tips.Get(id); }
  static void ShowTip(int id);
  static void HideTip(int id);

  int32_t tipId = 0;

  static inline GuideIdTable<GuideTip> tips;
};
