/*
 * Runs the attack control: a press, its drags and its release become an aim, a forward flag and a
 * hold time, and the release is reported to the own character's PlayerAggress. OnPointerDown
 * resets the drag's state and runs OnDrag once, Update adds up mDragTime while mDown is set, and
 * Release or ResetJoyStick ends the press. One of those two has to follow each press, because the
 * throw control and the jump button stay locked until then. Only a single-shot weapon can be
 * cancelled, by returning to the forward area or by going far out.
 */
#include "characters/controls/fire_joy_stick.h"

#include <string>

#include "characters/body/player_root_script.h"
#include "characters/combat/player_aggress.h"
#include "characters/controls/btn_cancel_fire.h"
#include "characters/controls/control_input.h"
#include "characters/controls/mobile_input.h"
#include "characters/controls/throw_joy_stick.h"
#include "combat/effects/aim_displays.h"
#include "combat/weapons/armed_forces_gun.h"
#include "foundation/config/config_tables.h"
#include "foundation/util/utils.h"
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
RT_STATIC_RESET(FireJoyStick, { FireJoyStick::ins_.reset(); });

// The own character's weapon aimer shows only for weapons its table lists.
WeaponAimer* ListedAimer(PlayerRootScript* self) {
  if (!self || !PlayerRootScript::IsSelf(self) || !self->configWeaponAimer || !self->weaponAimer || !self->aggress)
    return nullptr;
  return self->configWeaponAimer->HasWeapon(self->aggress->WeaponId()) ? self->weaponAimer.get() : nullptr;
}

// The attack control holds the throw control and the jump button off while it is held.
void SetOthersUsable(bool usable) {
  if (ThrowJoyStick* t = ThrowJoyStick::ins()) t->canUse = usable;
  if (MobileInput* m = MobileInput::ins()) m->canUse = usable;
}
}  // namespace

void FireJoyStick::Awake() {
  ins_ = this;
  ControlInput::DropPressAnimationOnLowTier(uiAni.get());
}

void FireJoyStick::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
}

void FireJoyStick::Start() {
  // Has to agree with the colours set below: UpdateIcon returns early when the wanted icon is
  // already mImgCenter, so a mismatch would stay on screen.
  mImgCenter = mImgPunch;
  for (rt::Image* icon : {mImgPunch.get(), mImgWeaponClose.get(), mImgWeaponSingle.get(), mImgWeaponMulti.get()}) {
    if (!icon) continue;
    icon->SetColor(color_hide);
    // The icon covers the forward area.
    if (auto* r = icon->rectTransform()) r->SetSizeDelta({2 * fireForwardArea, 2 * fireForwardArea});
  }
  if (mImgPunch) mImgPunch->SetColor(color_show);
  SyncCancelFireMode();
  uiCamera = Utils::GetUICamera(transform());
}

// Without a stored choice this is mode 1, the cancel button; mode 2 goes by distance. The value is
// held in cancelFireMode, so a changed setting takes effect only after another call.
void FireJoyStick::SyncCancelFireMode() { cancelFireMode = rt::PlayerPrefs::GetInt("OperationCancelFire", 1); }

void FireJoyStick::SetBulletVisible(bool visible) {
  if (BulletNumObj) BulletNumObj->SetActive(visible);
}

void FireJoyStick::SetBulletNum(int leftNum, int totalNum) {
  // 9998 is still written as a number; from 9999 on the count shows as endless and the total is
  // blank.
  if (leftNum > 9998) {
    if (LeftNum) LeftNum->SetText("∞");
    if (TotalNum) TotalNum->SetText("");
    return;
  }
  if (LeftNum) LeftNum->SetText(std::to_string(leftNum));
  if (TotalNum) TotalNum->SetText("/" + std::to_string(totalNum));
}

void FireJoyStick::ShakePhone() { Vibration::LightVibrate(); }

void FireJoyStick::Update() {
  if (mDown) mDragTime += rt::Time::deltaTime();
  UpdateIcon();
}

rt::Image* FireJoyStick::WantedIcon() const {
  switch (ControlInput::HeldBy(PlayerRootScript::self())) {
    case Held::Nothing:
      return mImgPunch.get();
    case Held::SingleShot:
      return mImgWeaponSingle.get();
    case Held::Automatic:
      return mImgWeaponMulti.get();
    case Held::Melee:
      return mImgWeaponClose.get();
  }
  // Reached only by a value outside the enum; it gives every path a result.
  return mImgPunch.get();
}

void FireJoyStick::UpdateIcon() {
  if (HideWhenNotTouch || !PlayerRootScript::self()) return;
  rt::Image* wanted = WantedIcon();
  // Called every frame, so it leaves early unless the icon changes. If the wanted picture is
  // missing, the old icon stays.
  if (!wanted || wanted == mImgCenter.get()) return;
  mImgCenter = wanted;
  for (rt::Image* icon : {mImgPunch.get(), mImgWeaponClose.get(), mImgWeaponSingle.get(), mImgWeaponMulti.get()})
    if (icon) icon->SetColor(icon == wanted ? color_show : color_hide);
  // The weapon changed during a press. OnDrag and Release skip their cancel steps for other
  // weapons, so the widgets left over from a single-shot weapon are hidden here.
  if (wanted != mImgWeaponSingle.get() && mDown)
    ControlInput::ResetCancelWidgets(btnCancelFire.get(), cancelFireAni.get(), mImgCancelFire.get());
}

void FireJoyStick::IconsTo(const rt::Vector3& local) {
  for (rt::Image* icon : {mImgPunch.get(), mImgWeaponClose.get(), mImgWeaponSingle.get(), mImgWeaponMulti.get()})
    if (icon) icon->transform()->SetLocalPosition(local);
}

void FireJoyStick::OnPointerDown(rt::PointerEventData& e) {
  if (!uiCamera) return;
  PlayerRootScript* self = PlayerRootScript::self();
  if (self && self->aggress) self->aggress->CheckBullet();
  SetOthersUsable(false);
  mDown = true;
  mDragTime = 0;
  if (!FixedBackGround) {
    rt::Transform* t = transform();
    t->SetLocalPosition(ControlInput::LocalPoint(t->parent(), ControlInput::WorldPoint(uiCamera.get(), t, e.position)));
  }
  UpdateIcon();
  if (ControlInput::HeldBy(self) == Held::SingleShot && cancelFireMode == 1) {
    // Drops the wait of an earlier press. With presses at 0 s and 0.2 s the first wait would
    // otherwise show the button at 0.3 s, only 0.1 s into the second press.
    StopAllRoutines();
    StartRoutine(ControlInput::DelayedCancelButton(btnCancelFire, [stick = rt::Ref<FireJoyStick>(this)] {
      return stick && stick->mDown && stick->cancelFireMode == 1 &&
             ControlInput::HeldBy(PlayerRootScript::self()) == Held::SingleShot;
    }));
  }
  if (WeaponAimer* aimer = ListedAimer(self)) aimer->SetVisible(true);
  // Both flags must be reset before OnDrag below, which hands them to ReturnCheck.
  hasMoveOutOfFireForwardArea = false;
  lastIsInFireForwardArea = true;
  // Treats the press as a first drag, so angle, icons and forward flag are right even if the
  // finger never moves.
  OnDrag(e);
  ControlInput::PlayPress(uiAni.get());
}

void FireJoyStick::OnDrag(rt::PointerEventData& e) {
  if (!uiCamera) return;
  ControlInput::Drag m = ControlInput::Measure(uiCamera.get(), transform(), e.position, mRadius);
  mAngle = m.A;
  // The icons follow the finger's direction but stop at the radius: a finger at (60, 80) with
  // radius 50 puts them at (30, 40).
  IconsTo(m.p.normalized() * m.d);
  bool inside = m.p.magnitude() < fireForwardArea;
  // The aim is the finger's angle turned by half a circle about the x axis: right, 0, gives 180
  // and up, 90, gives 270.
  rotationAim = rt::Quaternion::Euler(m.A + 180, 0, 0);
  if (ControlInput::HeldBy(PlayerRootScript::self()) != Held::SingleShot) {
    fireForward = inside;
    return;
  }
  bool returned =
      ControlInput::ReturnCheck(inside, hasMoveOutOfFireForwardArea, lastIsInFireForwardArea, mImgCancelFire.get());
  // A finger that left and came back is inside again but means cancel, so it does not count as
  // forward.
  fireForward = inside && !returned;
  // Needed on each drag in mode 1 as well, where the call refreshes the cancel button's highlight.
  // That button has its own animation, so the line below uses the result only in mode 2.
  bool far = ControlInput::FarOut(cancelFireMode, uiCamera.get(), transform(), e.position, cancelFireArea,
                                  btnCancelFire.get());
  if (cancelFireAni) cancelFireAni->SetActive(returned || (far && cancelFireMode == 2));
}

void FireJoyStick::Release(const rt::PointerEventData* e) {
  if (!uiCamera) return;
  SetOthersUsable(true);
  IconsTo(rt::Vector3::zero);
  mDown = false;
  // The reference is looked up again only when it is empty.
  if (!cache) cache = PlayerRootScript::self();
  if (PlayerRootScript* own = cache.get(); own && own->aggress) own->aggress->FirePressUp();
  PlayerRootScript* self = PlayerRootScript::self();
  if (ControlInput::HeldBy(self) == Held::SingleShot) {
    ControlInput::ResetCancelWidgets(btnCancelFire.get(), cancelFireAni.get(), mImgCancelFire.get());
    // Uses the flags left by the last OnDrag and does not run ReturnCheck again, so a release
    // never vibrates.
    bool returned = hasMoveOutOfFireForwardArea && lastIsInFireForwardArea;
    // Without an event there is no pointer position, so only the return to the forward area can
    // cancel.
    bool far = e && ControlInput::FarOut(cancelFireMode, uiCamera.get(), transform(), e->position, cancelFireArea,
                                         btnCancelFire.get());
    // A cancelled release leaves nothing for the attack component to fire.
    if (returned || far) mDragTime = 0;
  }
  if (WeaponAimer* aimer = ListedAimer(self)) aimer->SetVisible(false);
}

// Abandons a press instead of finishing it: no FirePressUp is sent, and unlike Release it also
// works without a camera.
void FireJoyStick::ResetJoyStick() {
  SetOthersUsable(true);
  IconsTo(rt::Vector3::zero);
  mDown = false;
  mDragTime = 0;
  ControlInput::ResetCancelWidgets(btnCancelFire.get(), cancelFireAni.get(), mImgCancelFire.get());
  SetBulletVisible(false);
}
