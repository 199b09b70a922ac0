#include "game/modes/guide_records.h"

#include "foundation/config/config_tables.h"
#include "game/modes/guide_mgr.h"
#include "platform/sdk/customs_event_reporter.h"
#include "runtime/engine/type_registry.h"

RT_TYPE(GuideTriggerType) {
  t.Value("None", GuideTriggerType::None);
  t.Value("DramaStart", GuideTriggerType::DramaStart);
  t.Value("PosTrigger", GuideTriggerType::PosTrigger);
  t.Value("PickWeapon", GuideTriggerType::PickWeapon);
  t.Value("PlayerCreate", GuideTriggerType::PlayerCreate);
  t.Value("NpcAllDead", GuideTriggerType::NpcAllDead);
  t.Value("ThrowWeapon", GuideTriggerType::ThrowWeapon);
  t.Value("UseShield", GuideTriggerType::UseShield);
  t.Value("MapCreate", GuideTriggerType::MapCreate);
}
RT_TYPE(GuideActionType) {
  t.Value("None", GuideActionType::None);
  t.Value("TriggerDrama", GuideActionType::TriggerDrama);
  t.Value("ShowMoveGuide", GuideActionType::ShowMoveGuide);
  t.Value("HideMoveGuide", GuideActionType::HideMoveGuide);
  t.Value("ShowGuideTip", GuideActionType::ShowGuideTip);
  t.Value("HideGuideTip", GuideActionType::HideGuideTip);
  t.Value("ShowEdge", GuideActionType::ShowEdge);
  t.Value("HideEdge", GuideActionType::HideEdge);
  t.Value("ShowJumpGuide", GuideActionType::ShowJumpGuide);
  t.Value("HideJumpGuide", GuideActionType::HideJumpGuide);
  t.Value("ShowJoyStick", GuideActionType::ShowJoyStick);
  t.Value("HideJoyStick", GuideActionType::HideJoyStick);
  t.Value("ShowFireJoyStick", GuideActionType::ShowFireJoyStick);
  t.Value("HideFireJoyStick", GuideActionType::HideFireJoyStick);
  t.Value("ShowJumpBtn", GuideActionType::ShowJumpBtn);
  t.Value("HideJumpBtn", GuideActionType::HideJumpBtn);
  t.Value("ShowThrowJoyStick", GuideActionType::ShowThrowJoyStick);
  t.Value("HideThrowJoyStick", GuideActionType::HideThrowJoyStick);
  t.Value("ShowBlockJoyStick", GuideActionType::ShowBlockJoyStick);
  t.Value("HideBlockJoyStick", GuideActionType::HideBlockJoyStick);
  t.Value("GoRight", GuideActionType::GoRight);
  t.Value("StopGoRight", GuideActionType::StopGoRight);
  t.Value("ShowCompleteHook", GuideActionType::ShowCompleteHook);
  t.Value("ShowFireGuide", GuideActionType::ShowFireGuide);
  t.Value("HideFireGuide", GuideActionType::HideFireGuide);
  t.Value("ShowBlockGuide", GuideActionType::ShowBlockGuide);
  t.Value("HideBlockGuide", GuideActionType::HideBlockGuide);
  t.Value("ShowThrowGuide", GuideActionType::ShowThrowGuide);
  t.Value("HideThrowGuide", GuideActionType::HideThrowGuide);
  t.Value("EnableSpawnPoint", GuideActionType::EnableSpawnPoint);
  t.Value("DisableSpawnPoint", GuideActionType::DisableSpawnPoint);
  t.Value("DisableFollowCamera", GuideActionType::DisableFollowCamera);
  t.Value("EnableFollowCamera", GuideActionType::EnableFollowCamera);
  t.Value("EnableEdge", GuideActionType::EnableEdge);
  t.Value("ResetEdge", GuideActionType::ResetEdge);
  t.Value("CreateNPC", GuideActionType::CreateNPC);
  t.Value("RemoveNpc", GuideActionType::RemoveNpc);
  t.Value("ShowFireGuide2", GuideActionType::ShowFireGuide2);
  t.Value("HideFireGuide2", GuideActionType::HideFireGuide2);
  t.Value("ShowEffectKill", GuideActionType::ShowEffectKill);
  t.Value("ShowEffectSuccess", GuideActionType::ShowEffectSuccess);
  t.Value("ShowEffectComplete", GuideActionType::ShowEffectComplete);
  t.Value("FitEdgePos", GuideActionType::FitEdgePos);
  t.Value("ForceStay", GuideActionType::ForceStay);
  t.Value("RemoveForceStay", GuideActionType::RemoveForceStay);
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
void Report(const std::string& id) {
  if (GuideMgr::needReportGuideEvent && !id.empty()) CustomsEventReporter::ReportEvent(id, "");
}
}  // namespace

bool GuideStep::TryTrigger(GuideTriggerType nTriggerType, const GuideTriggerParams* nTriggerParams) const {
  if (nTriggerType != triggerType) return false;
  if (!triggerConditions.empty()) {
    if (!nTriggerParams) return false;
    for (const GuideTriggerCondition& c : triggerConditions) {
      auto it = nTriggerParams->find(c.key);
      if (it == nTriggerParams->end() || it->second != c.value) return false;
    }
  }
  TryReportFinish();
  if (!actionList.empty())
    if (GuideMgr* mgr = GuideMgr::ins())
      for (const GuideAction& act : actionList) mgr->ProcessAction(act);
  return true;
}

void GuideStep::TryReportFinish() const { Report(reportFinishEvent); }
void GuideStep::TryReportDie() const { Report(reportDieEvent); }

void GuideDrama::TryTrigger(GuideTriggerType nTriggerType, const GuideTriggerParams* nTriggerParams) {
  if (curStepId >= 0 && size_t(curStepId) < GuideSteps.size()) {
    // Actions may load tables but never this drama's steps, so the step stays valid here.
    if (!GuideSteps[size_t(curStepId)].TryTrigger(nTriggerType, nTriggerParams)) return;
    ++curStepId;
    if (size_t(curStepId) < GuideSteps.size()) return;
  }
  DramaFinish();
}

const GuideStep* GuideDrama::GetCurStep() const {
  if (isFinish || curStepId < 0 || size_t(curStepId) >= GuideSteps.size()) return nullptr;
  return &GuideSteps[size_t(curStepId)];
}

void GuideDrama::DramaStart() {
  curStepId = 0;
  isFinish = false;
  TryTrigger(GuideTriggerType::DramaStart, nullptr);
}
