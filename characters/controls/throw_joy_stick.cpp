/*
 * Turns touches on an on-screen stick into an aim and, on release, a weapon throw. A press clears
 * the state of the last touch and runs the drag code once. Drags then update mAngle, rotationAim,
 * throwForward and the cancel hints, and Release reads that state to decide whether ThrowWeapon
 * runs. Update shows the stick only while the local player holds a weapon. The pointer methods do
 * nothing until Start has found uiCamera, and ResetJoyStick ends a touch without a throw.
 */
#include "characters/controls/throw_joy_stick.h"

#include "characters/body/player_root_script.h"
#include "characters/combat/player_aggress.h"
#include "characters/controls/btn_cancel_fire.h"
#include "characters/controls/control_input.h"
#include "foundation/core/events.h"
#include "foundation/util/utils.h"
#include "game/modes/guide_mgr.h"
#include "runtime/render/animator.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/prefs/player_prefs.h"
#include "runtime/ui/canvas.h"
#include "runtime/ui/rect_transform.h"

using ControlInput::Held;

namespace {
RT_STATIC_RESET(ThrowJoyStick, { ThrowJoyStick::ins_.reset(); });

// OnDrag and Release pass the local player in without a null test and dereference it when this is
// true, so it has to be false for a null player.
bool HoldsWeapon(PlayerRootScript* p) { return ControlInput::HeldBy(p) != Held::Nothing; }

void SetImage(const rt::Ref<rt::Image>& img, bool on) {
  if (img) img->SetEnabled(on);
}
}  // namespace

void ThrowJoyStick::Awake() {
  ins_ = this;
  ControlInput::DropPressAnimationOnLowTier(uiAni.get());
}

void ThrowJoyStick::OnDestroy() {
  // Only the registered instance clears the reference, so a late destroy of an older stick cannot
  // drop a newer one.
  if (ins_.get() == this) ins_.reset();
}

void ThrowJoyStick::Start() {
  ShowImages(false);
  SyncCancelFireMode();
  selfRect = GetComponent<rt::RectTransform>();
  uiCamera = Utils::GetUICamera(transform());
}

void ThrowJoyStick::ShowImages(bool show) {
  SetImage(mImgBg, show);
  SetImage(mImgCenter, show);
  SetImage(mImgTouch, show);
  // Update compares against this flag and touches the images only on a change. The knob hidden by
  // SetGuideForceMoveAngle therefore stays hidden while the weapon is kept.
  imagesShown_ = show;
}

void ThrowJoyStick::SyncCancelFireMode() { cancelFireMode = rt::PlayerPrefs::GetInt("OperationCancelFire", 1); }

void ThrowJoyStick::ShakePhone() { Vibration::LightVibrate(); }

void ThrowJoyStick::Update() {
  PlayerRootScript* self = PlayerRootScript::self();
  if (!self || !self->aggress) return;
  if (!HoldsWeapon(self)) {
    if (imagesShown_) ShowImages(false);
    // Losing the weapon in mid-touch leaves mDown set, so the cancel widgets are reset on each
    // such frame until the finger lifts.
    if (mDown) ControlInput::ResetCancelWidgets(btnCancelFire.get(), cancelFireAni.get(), mImgCancelThrow.get());
    return;
  }
  if (!imagesShown_) ShowImages(true);
  if (!mDown) return;
  mDragTime += rt::Time::deltaTime();
  if (HideWhenNotTouch) return;
  if (mImgBg) mImgBg->SetColor(color_show);
  if (mImgCenter) mImgCenter->SetColor(color_show);
}

void ThrowJoyStick::OnPointerDown(rt::PointerEventData& e) {
  if (!uiCamera) return;
  mDown = true;
  if (mImgBg) mImgBg->SetColor(color_show);
  mDragTime = 0;
  if (!FixedBackGround) {
    rt::Transform* t = transform();
    // A floating stick jumps to the finger. The point goes through world space into the parent's
    // space because a local position is relative to the parent.
    t->SetLocalPosition(ControlInput::LocalPoint(t->parent(), ControlInput::WorldPoint(uiCamera.get(), t, e.position)));
  }
  ControlInput::PlayPress(uiAni.get());
  if (cancelFireMode == 1) {
    // Stops the delayed routine of an earlier press, so that two of them never wait at once.
    StopAllRoutines();
    StartRoutine(ControlInput::DelayedCancelButton(btnCancelFire, [stick = rt::Ref<ThrowJoyStick>(this)] {
      // Evaluated by the routine rather than here, since the finger, the mode or the weapon may
      // have changed since the press.
      return stick && stick->mDown && stick->cancelFireMode == 1 && HoldsWeapon(PlayerRootScript::self());
    }));
  }
  // Both flags must be fresh before OnDrag hands them to ReturnCheck; otherwise the last touch
  // could count as a return in this one.
  hasMoveOutOfThrowForwardArea = false;
  lastIsInThrowForwardArea = true;
  OnDrag(e);
  if (PlayerRootScript* self = PlayerRootScript::self()) self->SetThrowAimerVisible(true);
  if (isGuideForceMoveAngle) {
    SetImage(mImgCenter, true);
    Base::Events::ins()->FireLua("ui", "guide_ThrowJoyStickPointDown");
  }
}

void ThrowJoyStick::OnDrag(rt::PointerEventData& e) {
  if (!uiCamera || !canUse) return;
  ControlInput::Drag m = ControlInput::Measure(uiCamera.get(), transform(), e.position, mRadius);
  mAngle = m.A;
  if (mImgCenter) mImgCenter->transform()->SetLocalPosition(m.p.normalized() * m.d);
  bool inside = m.p.magnitude() < throwForwardArea;
  // The aim is the measured angle plus 180, so 30 becomes 210. The guide target below and
  // GetForwardRotationAim use the same offset.
  rotationAim = rt::Quaternion::Euler(m.A + 180, 0, 0);
  PlayerRootScript* self = PlayerRootScript::self();
  if (!HoldsWeapon(self)) {
    throwForward = false;
    return;
  }
  bool returned =
      ControlInput::ReturnCheck(inside, hasMoveOutOfThrowForwardArea, lastIsInThrowForwardArea, mImgCancelThrow.get());
  bool far = ControlInput::FarOut(cancelFireMode, uiCamera.get(), transform(), e.position, cancelFireArea,
                                  btnCancelFire.get());
  throwForward = inside && !returned;
  // A return shows the hint in every mode, a far finger only in mode 2.
  if (cancelFireAni) cancelFireAni->SetActive(returned || (far && cancelFireMode == 2));
  self->SetThrowAimerVisible(!returned && !far);
  if (!isGuideForceMoveAngle) return;
  // With a range of 30 to 60 and a target of 45, an angle of 50 snaps the aim to 45 and turns the
  // aimer green; 70 keeps the free aim and the pale aimer.
  if (forceMoveFrom < m.A && m.A < forceMoveTo) {
    throwForward = false;
    rotationAim = rt::Quaternion::Euler(forceMoveTarget + 180, 0, 0);
    self->SetThrowAimerColor(rt::Color(0, 1, 0, 1));
  } else {
    self->SetThrowAimerColor(rt::Color(1, 1, 1, 0.42f));
  }
}

void ThrowJoyStick::Release(const rt::PointerEventData* e) {
  if (!uiCamera) return;
  if (mImgCenter && mImgBg) mImgCenter->transform()->SetPosition(mImgBg->transform()->position());
  mDown = false;
  if (mImgBg) mImgBg->SetColor(color_hide);
  ControlInput::ResetCancelWidgets(btnCancelFire.get(), cancelFireAni.get(), mImgCancelThrow.get());
  // A null event has no position, so the far-out test is skipped and only the checks below can
  // stop the throw.
  bool cancelled = e && ControlInput::FarOut(cancelFireMode, uiCamera.get(), transform(), e->position, cancelFireArea,
                                             btnCancelFire.get());
  if (isGuideForceMoveAngle) {
    SetImage(mImgCenter, false);
    Base::Events::ins()->FireLua("ui", "guide_ThrowJoyStickPointUp");
    if (mAngle < forceMoveFrom || mAngle > forceMoveTo) cancelled = true;
  }
  bool returned = hasMoveOutOfThrowForwardArea && lastIsInThrowForwardArea;
  PlayerRootScript* self = PlayerRootScript::self();
  if (!returned && !cancelled && HoldsWeapon(self)) {
    self->aggress->ThrowWeapon();
    // Sits inside the throw branch so that a cancelled release does not trigger the drama.
    if (GuideMgr* guide = GuideMgr::ins()) guide->TriggerDrama(GuideTriggerType::ThrowWeapon);
  }
  if (self) self->SetThrowAimerVisible(false);
}

void ThrowJoyStick::ResetJoyStick() {
  if (!uiCamera) return;
  if (mImgCenter && mImgBg) mImgCenter->transform()->SetPosition(mImgBg->transform()->position());
  mDown = false;
  if (mImgBg) mImgBg->SetColor(color_hide);
  ControlInput::ResetCancelWidgets(btnCancelFire.get(), cancelFireAni.get(), mImgCancelThrow.get());
  if (PlayerRootScript* self = PlayerRootScript::self()) self->SetThrowAimerVisible(false);
}

void ThrowJoyStick::HideJoyStick() { gameObject()->SetActive(false); }

void ThrowJoyStick::ResumeJoyStick() {
  gameObject()->SetActive(true);
  resetImage();
}

void ThrowJoyStick::resetImage() {
  if (mImgCenter) mImgCenter->SetColor(color_show);
  if (mImgCenter && mImgBg) mImgCenter->transform()->SetPosition(mImgBg->transform()->position());
}

void ThrowJoyStick::SetGuideForceMoveAngle(float from, float to, float target) {
  isGuideForceMoveAngle = true;
  forceMoveFrom = from;
  forceMoveTo = to;
  forceMoveTarget = target;
  // While the guide is active the knob appears on press and is hidden again in Release.
  SetImage(mImgCenter, false);
}

void ThrowJoyStick::StopGuideForceMoveAngle() {
  isGuideForceMoveAngle = false;
  SetImage(mImgCenter, true);
  if (PlayerRootScript* self = PlayerRootScript::self()) self->SetThrowAimerColor(rt::Color(1, 1, 1, 0.42f));
}
