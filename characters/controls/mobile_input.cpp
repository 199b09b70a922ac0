/*
 * Holds the jump flag and passes on the joystick's output, with 0 on both axes when there is no
 * stick. JumpBtn plays the press animation and can force a release; its Button1 fires when the
 * finger goes down, and a timed routine ends the tutorial block.
 */
#include "characters/controls/mobile_input.h"

#include "characters/controls/control_input.h"
#include "characters/controls/joy_stick.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"
#include "runtime/render/animator.h"

namespace {
RT_STATIC_RESET(JumpInput, {
  MobileInput::ins_.reset();
  JumpBtn::ins_.reset();
});

rt::Routine BlockJump(rt::Ref<MobileInput> input, float seconds) {
  co_await rt::WaitForSeconds(seconds);
  // The input may be destroyed during the wait.
  if (input) input->guideModeDisableJumpBtn = false;
}
}  // namespace

void Button1::OnPointerDown(rt::PointerEventData& e) {
  rt::Selectable::OnPointerDown(e);
  if (e.button == rt::PointerEventData::InputButton::Left && IsActive() && IsInteractable()) m_OnClick.Invoke();
}

void Button1::OnPointerUp(rt::PointerEventData& e) {
  rt::Selectable::OnPointerUp(e);
  if (e.button == rt::PointerEventData::InputButton::Left && IsActive() && IsInteractable()) m_UnClick.Invoke();
}

void MobileInput::Awake() { ins_ = this; }
void MobileInput::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
}

float MobileInput::StickX() const {
  JoyStick* s = JoyStick::ins();
  return s ? s->StickX() : 0.0f;
}
float MobileInput::StickY() const {
  JoyStick* s = JoyStick::ins();
  return s ? s->mStickY : 0.0f;
}

void MobileInput::GuideModeDisableJump(float disableTime) {
  // An older timer left running would lift the new block early: 3 seconds asked at time 0 and 5
  // more asked at 1 would end at 3, not 6.
  if (block_) StopRoutine(block_);
  // Cleared here because OnJumpUnPressed is ignored once the block is on, so a held jump would
  // stay pressed.
  mJumpPressed = false;
  guideModeDisableJumpBtn = true;
  block_ = StartRoutine(BlockJump(this, disableTime));
}

void JumpBtn::Awake() {
  ins_ = this;
  if (btn)
    btn->m_OnClick.AddListener([self = rt::Ref<JumpBtn>(this)] {
      if (self) self->OnJumpBtnClick();
    });
  ControlInput::DropPressAnimationOnLowTier(uiAni.get());
}

void JumpBtn::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
}

void JumpBtn::HideJoyStick() { gameObject()->SetActive(false); }
void JumpBtn::ResumeJoyStick() { gameObject()->SetActive(true); }
void JumpBtn::OnJumpBtnClick() { ControlInput::PlayPress(uiAni.get()); }

void JumpBtn::ResetJoyStick() {
  if (MobileInput* m = MobileInput::ins()) m->OnJumpUnPressed();
}
