/*
 * Holds the tutorial's table records and the logic that moves a drama through its steps. GuideMgr
 * offers a trigger to a drama, the drama passes it to its current step, and the step, if type and
 * conditions match, reports its event and sends its actions back to GuideMgr. The drama then goes
 * on to the next step or finishes. A step keeps no state; the position is held in the drama.
 */
#include "game/modes/guide_records.h"

#include "foundation/config/config_tables.h"
#include "game/modes/guide_mgr.h"
#include "platform/sdk/customs_event_reporter.h"
#include "runtime/engine/type_registry.h"

RT_TYPE(GuideTriggerType) {
  RT_ENUM_VALUES(t, GuideTriggerType, None, DramaStart, PosTrigger, PickWeapon, PlayerCreate, NpcAllDead, ThrowWeapon,
                 UseShield, MapCreate);
}
RT_TYPE(GuideActionType) {
  RT_ENUM_VALUES(t, GuideActionType, None, TriggerDrama, ShowMoveGuide, HideMoveGuide, ShowGuideTip, HideGuideTip,
                 ShowEdge, HideEdge, ShowJumpGuide, HideJumpGuide, ShowJoyStick, HideJoyStick, ShowFireJoyStick,
                 HideFireJoyStick, ShowJumpBtn, HideJumpBtn, ShowThrowJoyStick, HideThrowJoyStick, ShowBlockJoyStick,
                 HideBlockJoyStick, GoRight, StopGoRight, ShowCompleteHook, ShowFireGuide, HideFireGuide,
                 ShowBlockGuide, HideBlockGuide, ShowThrowGuide, HideThrowGuide, EnableSpawnPoint, DisableSpawnPoint,
                 DisableFollowCamera, EnableFollowCamera, EnableEdge, ResetEdge, CreateNPC, RemoveNpc, ShowFireGuide2,
                 HideFireGuide2, ShowEffectKill, ShowEffectSuccess, ShowEffectComplete, FitEdgePos, ForceStay,
                 RemoveForceStay);
}
RT_TYPE(GuideTriggerCondition) {
  t.Field("key", &GuideTriggerCondition::key);
  t.Field("value", &GuideTriggerCondition::value);
}
RT_TYPE(GuideAction) {
  t.Field("actionType", &GuideAction::actionType);
  t.Field("targetId", &GuideAction::targetId);
  t.Field("delay", &GuideAction::delay);
}
RT_TYPE(GuideStep) {
  t.Field("triggerType", &GuideStep::triggerType);
  t.Field("triggerConditions", &GuideStep::triggerConditions);
  t.Field("actionList", &GuideStep::actionList);
  t.Field("reportFinishEvent", &GuideStep::reportFinishEvent);
  t.Field("reportDieEvent", &GuideStep::reportDieEvent);
}

namespace {
// An empty id means that the step has no event of this kind.
void Report(const std::string& id) {
  if (GuideMgr::needReportGuideEvent && !id.empty()) CustomsEventReporter::ReportEvent(id, "");
}
}  // namespace

// All conditions must be met by equal values; further parameters are ignored. A step with
// conditions refuses a trigger without parameters, while a step without conditions needs just the
// type.
bool GuideStep::TryTrigger(GuideTriggerType nTriggerType, const GuideTriggerParams* nTriggerParams) const {
  if (nTriggerType != triggerType) return false;
  if (!triggerConditions.empty()) {
    if (!nTriggerParams) return false;
    for (const GuideTriggerCondition& c : triggerConditions) {
      auto it = nTriggerParams->find(c.key);
      if (it == nTriggerParams->end() || it->second != c.value) return false;
    }
  }
  // The finish is reported before the actions run. A step without actions still returns true, so
  // it can serve as a mere wait for a trigger.
  TryReportFinish();
  if (!actionList.empty())
    if (GuideMgr* mgr = GuideMgr::ins())
      for (const GuideAction& act : actionList) mgr->ProcessAction(act);
  return true;
}

void GuideStep::TryReportFinish() const { Report(reportFinishEvent); }
void GuideStep::TryReportDie() const { Report(reportDieEvent); }

// A drama with no steps goes straight to DramaFinish on its first trigger.
void GuideDrama::TryTrigger(GuideTriggerType nTriggerType, const GuideTriggerParams* nTriggerParams) {
  if (curStepId >= 0 && size_t(curStepId) < GuideSteps.size()) {
    // Actions may load tables but never this drama's steps, so the step stays valid here.
    if (!GuideSteps[size_t(curStepId)].TryTrigger(nTriggerType, nTriggerParams)) return;
    // The index moves after the actions were handed out, so during them GetCurStep still gives the
    // old step. With three steps, index 0 becomes 1 and the drama goes on; 2 becomes 3 and it
    // finishes.
    ++curStepId;
    if (size_t(curStepId) < GuideSteps.size()) return;
  }
  DramaFinish();
}

const GuideStep* GuideDrama::GetCurStep() const {
  if (isFinish || curStepId < 0 || size_t(curStepId) >= GuideSteps.size()) return nullptr;
  return &GuideSteps[size_t(curStepId)];
}

// The table object may have been played before, so its progress is reset ahead of the trigger. If
// step 0 waits for something else, the trigger is refused and the drama stays at step 0.
void GuideDrama::DramaStart() {
  curStepId = 0;
  isFinish = false;
  TryTrigger(GuideTriggerType::DramaStart, nullptr);
}

RT_TYPE(GuideDrama, ConfigBase) {
  t.Field("intro", &GuideDrama::intro);
  t.Field("GuideSteps", &GuideDrama::GuideSteps);
  t.Field("curStepId", &GuideDrama::curStepId);
  t.Field("isFinish", &GuideDrama::isFinish);
}
