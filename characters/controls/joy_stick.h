#pragma once
// The on-screen movement stick and the jump button; the body systems read their outputs.
#include "runtime/engine/component.h"
#include "runtime/math/quaternion.h"

class JoyStick : public rt::MonoBehaviour {
 public:
  static JoyStick* ins() { return ins_.get(); }

  void Awake() override;
  void OnDestroy() override;
  // Follows the desktop jump key's presses and releases.
  void Update() override;

  // `forceStickX` while a forced value is set, else the finger's.
  float StickX() const { return isForceMoveX ? forceStickX : mStickX; }
  void ForceMoveX(float x) {
    isForceMoveX = true;
    forceStickX = x;
  }
  void StopForceX() {
    isForceMoveX = false;
    forceStickX = 0;
  }

  float mRadius = 45;
  bool mIsDown = false;
  bool FixedBackGround = true;
  bool isForceMoveX = false;
  float forceStickX = 0;
  float mStickX = 0;
  float mStickY = 0;
  // The desktop jump key (space): set while it is held, from the keyboard's press and release.
  bool PCJumpPressed = false;

  static inline rt::Ref<JoyStick> ins_;
};

class MobileInput : public rt::MonoBehaviour {
 public:
  static MobileInput* ins() { return ins_.get(); }
  void Awake() override;
  void OnDestroy() override;
  void OnJumpPressed() {
    if (!guideModeDisableJumpBtn && canUse) mJumpPressed = true;
  }
  void OnJumpUnPressed() {
    if (!guideModeDisableJumpBtn && canUse) mJumpPressed = false;
  }

  bool canUse = true;
  bool guideModeDisableJumpBtn = false;
  bool mJumpPressed = false;

  static inline rt::Ref<MobileInput> ins_;
};

// The attack stick: the members the body systems read.
class FireJoyStick : public rt::MonoBehaviour {
 public:
  static FireJoyStick* ins() { return ins_.get(); }
  void Awake() override;
  void OnDestroy() override;
  // A straight horizontal aim.
  rt::Quaternion GetForwardRotationAim(bool isLookingRight) const {
    return rt::Quaternion::Euler(isLookingRight ? 180.0f : 360.0f, 0, 0);
  }
  bool mDown = false;
  bool fireForward = false;
  rt::Quaternion rotationAim = rt::Quaternion::identity;

  static inline rt::Ref<FireJoyStick> ins_;
};

// The throw stick: the members the body systems read.
class ThrowJoyStick : public rt::MonoBehaviour {
 public:
  static ThrowJoyStick* ins() { return ins_.get(); }
  void Awake() override;
  void OnDestroy() override;
  // A forward throw leaves `throwForwardUpAngle` above the horizontal.
  rt::Quaternion GetForwardRotationAim(bool isLookingRight) const {
    float a = isLookingRight ? throwForwardUpAngle : 180 - throwForwardUpAngle;
    return rt::Quaternion::Euler(a + 180, 0, 0);
  }
  float throwForwardUpAngle = 8;
  bool mDown = false;
  bool throwForward = false;
  rt::Quaternion rotationAim = rt::Quaternion::identity;

  static inline rt::Ref<ThrowJoyStick> ins_;
};
