#pragma once
// The records of a tutorial drama: each step waits for one trigger (with optional key/value
// conditions on its parameters) and then runs its actions. The dramas are data tables.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/config/config_tables.h"

enum class GuideTriggerType : int {
  None = 0,
  DramaStart = 1,
  PosTrigger = 2,
  PickWeapon = 3,
  PlayerCreate = 4,
  NpcAllDead = 5,
  ThrowWeapon = 6,
  UseShield = 7,
  MapCreate = 8,
};

enum class GuideActionType : int {
  None = 0,
  TriggerDrama = 1,
  ShowMoveGuide = 2,
  HideMoveGuide = 3,
  ShowGuideTip = 4,
  HideGuideTip = 5,
  ShowEdge = 6,
  HideEdge = 7,
  ShowJumpGuide = 8,
  HideJumpGuide = 9,
  ShowJoyStick = 10,
  HideJoyStick = 11,
  ShowFireJoyStick = 12,
  HideFireJoyStick = 13,
  ShowJumpBtn = 14,
  HideJumpBtn = 15,
  ShowThrowJoyStick = 16,
  HideThrowJoyStick = 17,
  ShowBlockJoyStick = 18,
  HideBlockJoyStick = 19,
  GoRight = 20,
  StopGoRight = 21,
  ShowCompleteHook = 22,
  ShowFireGuide = 23,
  HideFireGuide = 24,
  ShowBlockGuide = 25,
  HideBlockGuide = 26,
  ShowThrowGuide = 27,
  HideThrowGuide = 28,
  EnableSpawnPoint = 29,
  DisableSpawnPoint = 30,
  DisableFollowCamera = 31,
  EnableFollowCamera = 32,
  EnableEdge = 33,
  ResetEdge = 34,
  CreateNPC = 35,
  RemoveNpc = 36,
  ShowFireGuide2 = 37,
  HideFireGuide2 = 38,
  ShowEffectKill = 39,
  ShowEffectSuccess = 40,
  ShowEffectComplete = 41,
  FitEdgePos = 42,
  ForceStay = 43,
  RemoveForceStay = 44,
};

// The parameters of a trigger; a null pointer stands for none.
using GuideTriggerParams = std::map<std::string, std::string>;

struct GuideTriggerCondition {
  std::string key;
  std::string value;
};

struct GuideAction {
  GuideActionType actionType = GuideActionType::None;
  int32_t targetId = -1;
  // Seconds; 0 or less runs the action at once.
  float delay = -1;
};

struct GuideStep {
  // The trigger that completes this step.
  GuideTriggerType triggerType = GuideTriggerType::None;
  // All must hold.
  std::vector<GuideTriggerCondition> triggerConditions;
  std::vector<GuideAction> actionList;
  // Analytics event ids; empty for none.
  std::string reportFinishEvent;
  std::string reportDieEvent;

  // True when this step completed: the type matches and every condition's key holds exactly its
  // value. A completed step reports and runs its actions before answering.
  bool TryTrigger(GuideTriggerType nTriggerType, const GuideTriggerParams* nTriggerParams) const;
  void TryReportFinish() const;
  void TryReportDie() const;
};

// One tutorial drama, loaded by its id as index. Its running state (current step, finished) lives
// in the cached table object and is reset when the drama is loaded.
class GuideDrama : public ConfigBase {
 public:
  // A description for authors.
  std::string intro;
  std::vector<GuideStep> GuideSteps;
  // The step that waits for its trigger.
  int32_t curStepId = 0;
  bool isFinish = false;

  // One delivery completes at most one step; running out of steps finishes the drama.
  void TryTrigger(GuideTriggerType nTriggerType, const GuideTriggerParams* nTriggerParams);
  // The waiting step, or null when finished or past the end.
  const GuideStep* GetCurStep() const;
  void DramaFinish() { isFinish = true; }
  bool HasFinish() const { return isFinish; }
  // Back to step 0 and the start trigger delivered to this drama alone.
  void DramaStart();
};
