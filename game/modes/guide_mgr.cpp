/*
 * Plays the tutorial as a set of running dramas. Start loads drama 1; from then on events come in
 * through TriggerDrama, a matching step hands its actions to ProcessAction, and DoGuideAction
 * turns each, at once or after its delay, into a call on a control, camera, wall, bot or script
 * hint. A TriggerDrama action loads its drama a frame later, which keeps `dramas` unchanged while
 * a trigger is handed round. Update removes what has finished and keeps the clock that
 * ReportGuideComplete reads. The drama objects come from the config loader and carry their own
 * progress.
 */
#include "game/modes/guide_mgr.h"

#include <algorithm>
#include <string>

#include "app/resources/misc_loader.h"
#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "characters/cameras/i_follow.h"
#include "characters/controls/block_joystick.h"
#include "characters/controls/fire_joy_stick.h"
#include "characters/controls/joy_stick.h"
#include "characters/controls/mobile_input.h"
#include "characters/controls/throw_joy_stick.h"
#include "combat/audio/audio_mgr.h"
#include "combat/effects/destroy_after_time.h"
#include "combat/effects/follow_head.h"
#include "foundation/config/config_loader.h"
#include "foundation/config/config_tables.h"
#include "foundation/core/events.h"
#include "foundation/util/extension.h"
#include "game/core/game_mgr.h"
#include "game/modes/go_right.h"
#include "game/modes/guide_edge.h"
#include "game/modes/guide_npc_mgr.h"
#include "game/modes/guide_spawn_point.h"
#include "game/modes/guide_tip.h"
#include "platform/sdk/customs_event_reporter.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/log.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/engine/type_registry.h"
#include "runtime/physics/joint.h"
#include "runtime/ui/rect_transform.h"

RT_STATIC_RESET(GuideMgr, {
  GuideMgr::ins_.reset();
  GuideMgr::needReportGuideEvent = false;
});

RT_TYPE(GuideMgr, rt::ScriptBehaviour) { t.Field("guideTime", &GuideMgr::guideTime); }

namespace {
using A = GuideActionType;

// The control's place on the interface: its anchored position.
rt::Vector2 AnchoredPosition(rt::Component* control) {
  // A control without a RectTransform falls back to its local x and y; z is dropped.
  if (auto* rect = control->GetComponent<rt::RectTransform>()) return rect->anchoredPosition();
  rt::Vector3 p = control->transform()->localPosition();
  return {p.x, p.y};
}

// The scripts get the control's position along with the event, so a control that does not exist
// sends no hint at all.
void ShowHint(const char* hint, rt::Component* control) {
  if (!control) return;
  Base::Events::ins()->FireLua("ui", hint, {rt::Variant(AnchoredPosition(control))});
}

void Fire(const char* event) { Base::Events::ins()->FireLua("ui", event); }

void SetShown(rt::Component* control, bool shown) {
  if (control) control->gameObject()->SetActive(shown);
}

// The action is taken by value: the routine outlives the caller's reference, and the copy keeps
// the action usable through the wait. `self` is tested afterwards because the director may be gone
// by then.
rt::Routine Delayed(rt::Ref<GuideMgr> self, GuideAction act) {
  co_await rt::WaitForSeconds(act.delay);
  if (self) self->DoGuideAction(act);
}

rt::Routine LoadNextFrame(rt::Ref<GuideMgr> self, int dramaId) {
  co_await rt::WaitForSeconds(0);
  if (self) self->LoadDrama(dramaId);
}

// Reaches the parkour cameras only, skips empty entries, and does nothing while there is no game
// manager.
template <class F>
void ForEachFollowCamera(F&& f) {
  GameMgr* mgr = GameMgr::ins();
  if (!mgr) return;
  for (const auto& cam : mgr->_cameras_parkour)
    if (IFollow* follow = cam.get()) f(follow);
}
}  // namespace

void GuideMgr::Awake() {
  ins_ = this;
  npcMgr = Extension::FetchComponent<GuideNpcMgr>(gameObject());
}

// The comparison keeps an old director, destroyed after a new one has taken over in Awake, from
// clearing the new one's registration.
void GuideMgr::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
}

void GuideMgr::Start() {
  guideTime = 0;
  LoadDrama(1);
}

// Drops at most one finished or vanished drama per frame. Others wait their turn harmlessly, since
// TriggerDrama skips finished ones and GetCurStep gives no step for them.
void GuideMgr::Update() {
  auto done =
      std::find_if(dramas.begin(), dramas.end(), [](const rt::Ref<GuideDrama>& d) { return !d || d->isFinish; });
  if (done != dramas.end()) dramas.erase(done);
  guideTime += std::min(rt::Time::deltaTime(), 1.0f);
}

// Compares by identity and ignores isFinish, so a finished drama still counts as running until
// Update has dropped it.
bool GuideMgr::IsRunning(const GuideDrama* drama) const {
  return std::any_of(dramas.begin(), dramas.end(), [drama](const rt::Ref<GuideDrama>& d) { return d.get() == drama; });
}

// One delivery moves a drama on by at most one step, because only its current step is tested.
// Several running dramas may each react to the same trigger.
void GuideMgr::TriggerDrama(GuideTriggerType triggerType, const GuideTriggerParams* triggerParams) {
  // Actions never change the set during a delivery (loads wait a frame), but a table may go away.
  const std::vector<rt::Ref<GuideDrama>> running = dramas;
  for (const auto& ref : running)
    if (GuideDrama* d = ref.get(); d && !d->isFinish) d->TryTrigger(triggerType, triggerParams);
}

void GuideMgr::LoadDrama(int dramaId) {
  ConfigLoader* loader = ConfigLoader::ins();
  if (!loader) return;
  GuideDrama* drama = loader->GetConfig<GuideDrama>(std::to_string(dramaId));
  if (!drama) {
    rt::Debug::LogError("can not find guide drama " + std::to_string(dramaId));
    return;
  }
  // Progress lives in the shared table object, so starting a running drama again would throw its
  // step back to 0 and list it twice.
  if (IsRunning(drama)) {
    rt::Debug::LogError("drama " + std::to_string(dramaId) + " is already running");
    return;
  }
  // The DramaStart trigger is delivered before the drama joins `dramas`. If its first step waits
  // for that trigger, the undelayed actions of the step have already run when the drama is added.
  drama->DramaStart();
  dramas.emplace_back(drama);
}

// Delays of one step's actions run side by side, not one after another: with delays 0, 2 and 1 the
// first action runs at once, the third after 1 s and the second after 2 s.
void GuideMgr::ProcessAction(const GuideAction& act) {
  if (act.delay > 0)
    StartRoutine(Delayed(this, act));
  else
    DoGuideAction(act);
}

// The meaning of targetId depends on the action: the number of a drama, tip, spawn point, wall or
// bot table. Actions on a control or character that does not exist at the moment are skipped, not
// kept for later.
void GuideMgr::DoGuideAction(const GuideAction* act) {
  if (!act) return;
  const int target = act->targetId;
  switch (act->actionType) {
    case A::None:
    case A::ShowEdge:
    case A::HideEdge:
      break;
    case A::TriggerDrama:
      StartRoutine(LoadNextFrame(this, target));
      break;
    case A::ShowMoveGuide:
      ShowHint("guide_ShowMoveGuide", JoyStick::ins());
      break;
    case A::HideMoveGuide:
      Fire("guide_HideMoveGuide");
      break;
    case A::ShowGuideTip:
      GuideTip::ShowTip(target);
      break;
    case A::HideGuideTip:
      GuideTip::HideTip(target);
      break;
    case A::ShowJumpGuide:
      ShowHint("guide_ShowJumpGuide", JumpBtn::ins());
      break;
    case A::HideJumpGuide:
      Fire("guide_HideJumpGuide");
      break;
    case A::ShowJoyStick:
      SetShown(JoyStick::ins(), true);
      break;
    case A::HideJoyStick:
      // The stick is reset as well as hidden, so that a direction held at this moment does not
      // carry on. The fire stick and the jump button are let go likewise; the throw and block
      // sticks are just hidden.
      if (JoyStick* s = JoyStick::ins()) {
        SetShown(s, false);
        s->ResetJoyStick();
      }
      break;
    case A::ShowFireJoyStick:
      SetShown(FireJoyStick::ins(), true);
      break;
    case A::HideFireJoyStick:
      if (FireJoyStick* f = FireJoyStick::ins()) {
        SetShown(f, false);
        f->Release(nullptr);
      }
      break;
    case A::ShowJumpBtn:
      SetShown(JumpBtn::ins(), true);
      break;
    case A::HideJumpBtn:
      if (JumpBtn* j = JumpBtn::ins()) {
        SetShown(j, false);
        // The jump press is ended in MobileInput rather than on the button, after the button has
        // been hidden.
        if (MobileInput* input = MobileInput::ins()) input->OnJumpUnPressed();
      }
      break;
    case A::ShowThrowJoyStick:
      SetShown(ThrowJoyStick::ins(), true);
      break;
    case A::HideThrowJoyStick:
      SetShown(ThrowJoyStick::ins(), false);
      break;
    case A::ShowBlockJoyStick:
      SetShown(BlockJoystick::ins(), true);
      break;
    case A::HideBlockJoyStick:
      SetShown(BlockJoystick::ins(), false);
      break;
    case A::GoRight:
      // A character carries at most one GoRight, so repeating this action while it walks changes
      // nothing.
      if (PlayerRootScript* self = PlayerRootScript::self())
        if (!self->GetComponent<::GoRight>()) self->gameObject()->AddComponent<::GoRight>();
      break;
    case A::StopGoRight:
      // Removing the component also ends the forced stick movement, through GoRight::OnDestroy.
      if (PlayerRootScript* self = PlayerRootScript::self())
        if (auto* go = self->GetComponent<::GoRight>()) rt::Object::Destroy(go);
      break;
    case A::ShowCompleteHook:
      ShowCompleteHook();
      break;
    case A::ShowFireGuide:
      ShowHint("guide_ShowFireGuide", FireJoyStick::ins());
      break;
    case A::HideFireGuide:
      Fire("guide_HideFireGuide");
      break;
    case A::ShowBlockGuide:
      ShowHint("guide_ShowBlockGuide", BlockJoystick::ins());
      break;
    case A::HideBlockGuide:
      Fire("guide_HideBlockGuide");
      break;
    case A::ShowThrowGuide: {
      // Besides the hint, the throw stick is given the least, greatest and target angle from the
      // extra guide table. Without that table the hint still shows; without the stick neither
      // happens. HideThrowGuide has to undo both parts.
      ThrowJoyStick* t = ThrowJoyStick::ins();
      ShowHint("guide_ShowThrowGuide", t);
      ConfigLoader* loader = ConfigLoader::ins();
      if (!loader || !t) break;
      if (auto* extra = loader->GetConfig<ConfigGuideExtra>())
        t->SetGuideForceMoveAngle(float(extra->_GuideThrowAngleMin), float(extra->_GuideThrowAngleMax),
                                  float(extra->_GuideThrowAngleTarget));
      break;
    }
    case A::HideThrowGuide:
      Fire("guide_HideThrowGuide");
      if (ThrowJoyStick* t = ThrowJoyStick::ins()) t->StopGuideForceMoveAngle();
      break;
    case A::EnableSpawnPoint:
      GuideSpawnPoint::EnablePoint(target);
      break;
    case A::DisableSpawnPoint:
      GuideSpawnPoint::DisablePoint(target);
      break;
    case A::DisableFollowCamera:
      DisableFollowCameras();
      break;
    case A::EnableFollowCamera:
      EnableFollowCameras();
      break;
    case A::EnableEdge:
      EnableEdge(target);
      break;
    case A::ResetEdge:
      ResetEdge(target);
      break;
    case A::CreateNPC:
      CreateNpc(target);
      break;
    case A::RemoveNpc:
      RemoveNpc();
      break;
    case A::ShowFireGuide2:
      ShowHint("guide_ShowFireGuide2", FireJoyStick::ins());
      break;
    case A::HideFireGuide2:
      Fire("guide_HideFireGuide2");
      break;
    case A::ShowEffectKill:
      Fire("guide_ShowEffectKill");
      break;
    case A::ShowEffectSuccess:
      Fire("guide_ShowEffectSuccess");
      break;
    case A::ShowEffectComplete:
      // The completion effect also sends the timing report, so the clock is read when this action
      // runs, its delay included.
      Fire("guide_ShowEffectComplete");
      ReportGuideComplete();
      break;
    case A::FitEdgePos:
      GuideEdge::FitEdgePosToMainCamera(target);
      break;
    case A::ForceStay:
      AddFixedJoint();
      break;
    case A::RemoveForceStay:
      RemoveFixedJoint();
      break;
  }
}

// The revival does not depend on reporting. With reporting on, the death goes to the current step
// of each running drama, so one death can send several events; no step advances by it.
void GuideMgr::PlayerDie(PlayerRootScript* controller) {
  if (GameMgr* mgr = GameMgr::ins()) StartRoutine(mgr->CoParkourRevivePlayer(controller));
  if (!needReportGuideEvent) return;
  for (const auto& ref : dramas)
    if (GuideDrama* d = ref.get())
      if (const GuideStep* step = d->GetCurStep()) step->TryReportDie();
}

void GuideMgr::NpcDie(PlayerRootScript* controller) {
  if (GuideNpcMgr* npcs = npcMgr.get()) npcs->NpcDie(controller);
}

void GuideMgr::HideBlackMask() { Fire("guide_HideBlackMask"); }

void GuideMgr::DisableFollowCameras() {
  ForEachFollowCamera([](IFollow* f) { f->SetEnable(false); });
}

void GuideMgr::EnableFollowCameras() {
  ForEachFollowCamera([](IFollow* f) { f->SetEnable(true); });
}

// The wall is switched first because SetCameraEdge reads leftEdge and rightEdge, and the cameras
// must follow the walls as they stand after the change.
void GuideMgr::EnableEdge(int edgeId) {
  GuideEdge::SetEdgeEnable(edgeId, true);
  SetCameraEdge();
}

void GuideMgr::ResetEdge(int edgeId) {
  GuideEdge::SetEdgeEnable(edgeId, false);
  SetCameraEdge();
}

// CheckEdge comes first and the walls are laid over its outcome, so on a side without an active
// wall no SetEdge call follows it. The edges are z positions, the sideways axis of the level.
void GuideMgr::SetCameraEdge() {
  ForEachFollowCamera([](IFollow* f) {
    f->CheckEdge();
    if (GuideEdge* left = GuideEdge::leftEdge.get()) f->SetEdge(IFollowEdgeEnum::Left, left->transform()->position().z);
    if (GuideEdge* right = GuideEdge::rightEdge.get())
      f->SetEdge(IFollowEdgeEnum::Right, right->transform()->position().z);
  });
}

void GuideMgr::CreateNpc(int npcConfigId) {
  if (GuideNpcMgr* npcs = npcMgr.get()) npcs->CreateNpc(npcConfigId);
}

void GuideMgr::RemoveNpc() {
  if (GuideNpcMgr* npcs = npcMgr.get()) npcs->RemoveNpc();
}

namespace {
// The search includes inactive children; null without a local character or a knee.
TagPlayerLeftKnee* LocalKnee() {
  PlayerRootScript* self = PlayerRootScript::self();
  return self ? self->GetComponentInChildren<TagPlayerLeftKnee>(true) : nullptr;
}
}  // namespace

// A second joint is refused because RemoveFixedJoint destroys a single one; with two, the knee
// would stay pinned after the release.
void GuideMgr::AddFixedJoint() {
  TagPlayerLeftKnee* knee = LocalKnee();
  if (knee && !knee->GetComponent<rt::FixedJoint>()) knee->gameObject()->AddComponent<rt::FixedJoint>();
}

void GuideMgr::RemoveFixedJoint() {
  TagPlayerLeftKnee* knee = LocalKnee();
  if (auto* joint = knee ? knee->GetComponent<rt::FixedJoint>() : nullptr) rt::Object::Destroy(joint);
}

// The sound plays even if the prefab cannot be loaded. The hook follows the head with a vertical
// offset of 1.2 and is removed after 1.5 s, so no action is needed to hide it.
void GuideMgr::ShowCompleteHook() {
  PlayerRootScript* self = PlayerRootScript::self();
  if (!self) return;
  MiscLoader* misc = MiscLoader::ins();
  rt::GameObject* hook =
      misc ? misc->LoadAndInstantiate("Guide/Hook", "Guide/Hook/Effects_btn_Hook01_ani.prefab") : nullptr;
  AudioMgr::PlayUISound("ui_show_complete_hook_01.wav");
  if (!hook) return;
  auto* follow = Extension::FetchComponent<FollowHead>(hook);
  if (auto* head = self->GetComponentInChildren<TagPlayerHead>(true)) follow->target = head->transform();
  follow->offsetY = 1.2f;
  DestroyAfterTime::Set(hook, 1.5f);
}

// Sorts the time into bands whose upper limits belong to the band: 75 s gives the 75 event, 75.5 s
// the 105 event, 140 s the 1000 event. The last band is open-ended, so 2000 s lands there too.
void GuideMgr::ReportGuideComplete() {
  if (!needReportGuideEvent) return;
  const char* id = guideTime <= 75    ? "_guide_finish_in_75"
                   : guideTime <= 105 ? "_guide_finish_in_105"
                   : guideTime <= 135 ? "_guide_finish_in_135"
                                      : "_guide_finish_in_1000";
  CustomsEventReporter::ReportEvent(id, "");
}
