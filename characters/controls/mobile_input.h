#pragma once
// The jump input: the jump button and the input holder the body systems read.
#include "runtime/engine/component.h"
#include "runtime/engine/coroutine.h"
#include "runtime/engine/fwd.h"
#include "runtime/ui/ui_event.h"
#include "runtime/ui/widgets.h"

// A press button: `m_OnClick` when the primary button goes down on it, `m_UnClick` when it comes
// up, each only while active and interactable.
class Button1 : public rt::Selectable {
 public:
  void OnPointerDown(rt::PointerEventData& e) override;
  void OnPointerUp(rt::PointerEventData& e) override;
  rt::UIEvent<> m_OnClick;
  rt::UIEvent<> m_UnClick;
};

class MobileInput : public rt::ScriptBehaviour {
 public:
  static MobileInput* ins() { return ins_.get(); }
  void Awake() override;
  void OnDestroy() override;

  // Both change nothing while the tutorial blocks the button or the attack control is held.
  void OnJumpPressed() {
    if (!guideModeDisableJumpBtn && canUse) mJumpPressed = true;
  }
  void OnJumpUnPressed() {
    if (!guideModeDisableJumpBtn && canUse) mJumpPressed = false;
  }
  bool JumpPressed() const { return mJumpPressed; }
  void SetJumpPressed(bool v) { mJumpPressed = v; }
  float StickX() const;
  float StickY() const;
  float AimX() const { return 0; }
  float AimY() const { return 0; }
  // Blocks the button for `disableTime` seconds of game time; a new block replaces a running one.
  void GuideModeDisableJump(float disableTime);

  bool canUse = true;
  bool guideModeDisableJumpBtn = false;
  bool mJumpPressed = false;

  static inline rt::Ref<MobileInput> ins_;

 private:
  rt::Coroutine block_;
};

class JumpBtn : public rt::ScriptBehaviour {
 public:
  static JumpBtn* ins() { return ins_.get(); }
  void Awake() override;
  void OnDestroy() override;
  void HideJoyStick();
  void ResumeJoyStick();
  // The press animation.
  void OnJumpBtnClick();
  void ResetJoyStick();

  rt::Ref<Button1> btn;
  // The press animation's object.
  rt::Ref<rt::Animator> uiAni;

  static inline rt::Ref<JumpBtn> ins_;
};
