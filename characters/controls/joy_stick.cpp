#include "characters/controls/joy_stick.h"

#include "runtime/input/input.h"

#include "runtime/engine/statics.h"

namespace {
RT_STATIC_RESET(CharacterControls, {
  JoyStick::ins_.reset();
  MobileInput::ins_.reset();
  FireJoyStick::ins_.reset();
  ThrowJoyStick::ins_.reset();
});
}  // namespace

void JoyStick::Awake() { ins_ = this; }

void JoyStick::Update() {
  // Edges only, so a host or test that sets the flag itself keeps it.
  if (rt::Input::GetKeyDown(rt::KeyCode::Space)) PCJumpPressed = true;
  if (rt::Input::GetKeyUp(rt::KeyCode::Space)) PCJumpPressed = false;
}
void JoyStick::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
}
void MobileInput::Awake() { ins_ = this; }
void MobileInput::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
}
void FireJoyStick::Awake() { ins_ = this; }
void FireJoyStick::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
}
void ThrowJoyStick::Awake() { ins_ = this; }
void ThrowJoyStick::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
}
