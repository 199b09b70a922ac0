/*
 * Turns the finger's place on the stick into digital directions. Press and drag both end in
 * DragTo, which measures the finger, moves the knob and sets the outputs; lifting the finger ends
 * in Release. Update compares the player's ground state between frames and keeps the flag that
 * DragTo reads when the finger points down. Both looks share these outputs and differ only in the
 * images shown. Start finds the camera, and until then presses and drags do nothing.
 */
#include "characters/controls/joy_stick.h"

#include "characters/body/player_root_script.h"
#include "characters/combat/player_info.h"
#include "characters/controls/control_input.h"
#include "foundation/config/dev_config.h"
#include "foundation/util/utils.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/engine/transform.h"
#include "runtime/input/input.h"
#include "runtime/prefs/player_prefs.h"
#include "runtime/ui/canvas.h"

namespace {
RT_STATIC_RESET(JoyStick, { JoyStick::ins_.reset(); });

const rt::Color kGlow(251 / 255.0f, 206 / 255.0f, 139 / 255.0f, 1);

void Show(const rt::Ref<rt::Image>& img, bool on) {
  if (img) img->SetEnabled(on);
}
}  // namespace

void JoyStick::Awake() {
  ins_ = this;
  HighlightsOff();
  setMode(rt::PlayerPrefs::GetInt("OperationSetting") == 1 ? 1 : 2);
  if (rt::PlayerPrefs::GetInt("EnableJump") == 1) DevConfig::EnableJump = true;
}

void JoyStick::Start() {
  mPosOrigned = transform()->position();
  uiCamera = Utils::GetUICamera(transform());
  SyncDropMode();
}

void JoyStick::OnDestroy() {
  // A newer stick may have taken ins_ in its Awake; an older one destroyed later must not clear
  // it.
  if (ins_.get() == this) ins_.reset();
}

void JoyStick::setMode(int mode) {
  if (mode == 2)
    isUsingStick = true;
  else if (mode == 1)
    isUsingStick = false;
  ApplyLook();
}

void JoyStick::SyncFromSettings() { setMode(rt::PlayerPrefs::GetInt("OperationSetting") == 2 ? 2 : 1); }

void JoyStick::SyncDropMode() { dropMode = rt::PlayerPrefs::GetInt("OperationDrop", 1); }

// The stick look shows ring, glow and knob; the pad look its static images and highlights.
void JoyStick::ApplyLook() {
  Show(mImgBg, isUsingStick);
  Show(mImgBgEffect, isUsingStick);
  Show(mImgCenter, isUsingStick);
  for (size_t k = 8; k < backgroundImage.size(); ++k) Show(backgroundImage[k], !isUsingStick);
  if (isUsingStick)
    HighlightsOff();
  else
    ShowHighlights();
}

void JoyStick::HighlightsOff() {
  for (size_t k = 0; k < 8; ++k) Show(backgroundImage[k], false);
}

void JoyStick::ShowHighlights() {
  HighlightsOff();
  if (isUsingStick) return;
  auto on = [&](std::initializer_list<int> ks) {
    for (int k : ks) Show(backgroundImage[size_t(k)], true);
  };
  // Reads mStickYY, not mStickY, because DragTo can hold mStickY at 0 while the finger points up
  // or down. With x -1 and yy 1 it lights 2, 3 and 4; with both 0 it lights none.
  int x = int(mStickX), yy = int(mStickYY);
  if (x == -1 && yy == -1)
    on({0, 1, 2});
  else if (x == -1 && yy == 0)
    on({2});
  else if (x == -1 && yy == 1)
    on({2, 3, 4});
  else if (x == 0 && yy == 1)
    on({4});
  else if (x == 0 && yy == -1)
    on({0});
  else if (x == 1 && yy == 1)
    on({4, 5, 6});
  else if (x == 1 && yy == 0)
    on({6});
  else if (x == 1 && yy == -1)
    on({6, 7, 0});
}

void JoyStick::Update() {
  // Edges only, so a host or test that sets the flag itself keeps it.
  if (rt::Input::GetKeyDown(rt::KeyCode::Space)) PCJumpPressed = true;
  if (rt::Input::GetKeyUp(rt::KeyCode::Space)) PCJumpPressed = false;

  PlayerRootScript* self = PlayerRootScript::self();
  if (!self || !self->info) return;
  bool grounded = self->info->areOnTheTerrained;
  // Set only on the frame the player leaves the ground with the finger down, so a press begun in
  // the air does not count. It lasts until landing or release.
  if (lastIsGround && !grounded) holdingJoystickAfterLeaveGround = mIsDown;
  if (grounded || !mIsDown) holdingJoystickAfterLeaveGround = false;
  lastIsGround = grounded;
}

void JoyStick::OnPointerDown(rt::PointerEventData& e) {
  if (!uiCamera) return;
  if (!FixedBackGround) {
    rt::Transform* t = transform();
    rt::Vector3 p = ControlInput::LocalPoint(t->parent(), ControlInput::WorldPoint(uiCamera.get(), t, e.position));
    t->SetLocalPosition(p);
  }
  // Taken after any move above, so Release returns the stick to where this press put it.
  mPosOrigned = transform()->position();
  mIsDown = true;
  DragTo(e.position);
}

void JoyStick::OnDrag(rt::PointerEventData& e) { DragTo(e.position); }

void JoyStick::OnPointerUp(rt::PointerEventData&) { Release(); }

void JoyStick::DragTo(rt::Vector2 screen) {
  if (!uiCamera) return;
  if (!isUsingStick) HighlightsOff();
  ControlInput::Drag m = ControlInput::Measure(uiCamera.get(), transform(), screen, mRadius);
  mAngle = m.A;
  if (mImgCenter) mImgCenter->transform()->SetLocalPosition(m.p.normalized() * m.d);
  if (mImgBgEffect) {
    rt::Color c = kGlow;
    c.a = m.d / mRadius;
    mImgBgEffect->SetColor(c);
    mImgBgEffect->transform()->SetLocalEulerAngles({0, 0, m.A});
  }
  const float A = m.A;
  // With mRadius 45 and criticalValue 0.2, m.d must exceed 9 units.
  if (m.d / mRadius > criticalValue) {
    mStickX = m.p.x > 0 ? 1.0f : -1.0f;
    // noXAngle 20 clears x between 250 and 290 degrees, so straight down is not also a sideways
    // step. The matching upper band, 70 to 110, applies only with jump enabled.
    if (270 - noXAngle < A && A < 270 + noXAngle) mStickX = 0;
    if (DevConfig::EnableJump && 90 - noXAngle < A && A < 90 + noXAngle) mStickX = 0;
    PlayerRootScript* self = PlayerRootScript::self();
    bool walking = self && !self->flyAble;
    // noYAngle 30 makes 210 to 330 degrees down and 30 to 150 up. At 225 both axes are -1; at 200
    // only x is.
    if (m.p.y < 0 && 180 + noYAngle < A && A < 360 - noYAngle) {
      mStickYY = -1;
      bool airborne = walking && self->info && !self->info->areOnTheTerrained;
      // Gives 0 to a walking player in the air whose finger has been down since leaving the
      // ground, if dropMode is 1. Once Update has seen the finger lifted, a new press gives -1.
      mStickY = airborne && holdingJoystickAfterLeaveGround && dropMode == 1 ? 0.0f : -1.0f;
    } else if (m.p.y > 0 && noYAngle < A && A < 180 - noYAngle) {
      mStickYY = 1;
      mStickY = walking && !DevConfig::EnableJump ? 0.0f : 1.0f;
    } else {
      mStickY = 0;
      mStickYY = 0;
    }
  } else {
    mStickX = 0;
    if (mStickY < 0) mStickY = 0;
  }
  ShowHighlights();
}

void JoyStick::Release() {
  if (mImgCenter && mImgBg) mImgCenter->transform()->SetPosition(mImgBg->transform()->position());
  if (mImgBgEffect) {
    rt::Color c = mImgBgEffect->color();
    c.a = 0;
    mImgBgEffect->SetColor(c);
  }
  mStickX = 0;
  if (mStickY < 0) mStickY = 0;
  transform()->SetPosition(mPosOrigned);
  mIsDown = false;
  HighlightsOff();
}
