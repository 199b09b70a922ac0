#pragma once
// A place where tutorial bots appear, named by number in the bot tables.
#include "game/modes/guide_id_table.h"
#include "runtime/engine/component.h"

class GuideNpcRevivePoint : public rt::ScriptBehaviour {
 public:
  void Awake() override;
  void OnDestroy() override;

  static GuideNpcRevivePoint* GetPoint(int id) { return points.Get(id); }

  int32_t pointId = 0;

  static inline GuideIdTable<GuideNpcRevivePoint> points;
};
