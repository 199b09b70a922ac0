#pragma once
// The tutorial director: runs the numbered dramas (each an ordered list of steps waiting for one
// trigger, then running its actions) against the controls, the cameras, the local character and
// the tutorial objects of the level, and tells the scripts which hints to draw.
#include <string>
#include <vector>

#include "game/modes/guide_records.h"
#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"

class GuideDrama;
class GuideNpcMgr;
class PlayerRootScript;

class GuideMgr : public rt::ScriptBehaviour {
 public:
  static GuideMgr* ins() { return ins_.get(); }
  // Whether step, death and completion events go to analytics (set by the scripts).
  static inline bool needReportGuideEvent = false;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Offers the trigger to every unfinished running drama; the set never changes meanwhile.
  void TriggerDrama(GuideTriggerType triggerType, const GuideTriggerParams* triggerParams = nullptr);
  void TriggerDrama(GuideTriggerType triggerType, const GuideTriggerParams& triggerParams) {
    TriggerDrama(triggerType, &triggerParams);
  }
  void LoadDrama(int dramaId);
  // After the action's delay of scaled time (a routine), or at once for a delay of 0 or less.
  void ProcessAction(const GuideAction& act);
  void DoGuideAction(const GuideAction* act);
  void DoGuideAction(const GuideAction& act) { DoGuideAction(&act); }

  // The local tutorial player died: revive it at its point, report the death to waiting steps.
  void PlayerDie(PlayerRootScript* controller);
  void NpcDie(PlayerRootScript* controller);
  void HideBlackMask();
  void DisableFollowCameras();
  void EnableFollowCameras();
  void EnableEdge(int edgeId);
  void ResetEdge(int edgeId);
  // Narrows the follow cameras' side edges to the active invisible walls.
  void SetCameraEdge();
  void CreateNpc(int npcConfigId);
  void RemoveNpc();
  // Pins the local character's left knee where it is, or lets it go.
  void AddFixedJoint();
  void RemoveFixedJoint();
  void ShowCompleteHook();
  void ReportGuideComplete();

  // The running dramas in the order they were loaded.
  std::vector<rt::Ref<GuideDrama>> dramas;
  rt::Ref<GuideNpcMgr> npcMgr;
  // Seconds spent in the tutorial; a long frame adds at most 1 s.
  float guideTime = 0;

  static inline rt::Ref<GuideMgr> ins_;

 private:
  bool IsRunning(const GuideDrama* drama) const;
};
