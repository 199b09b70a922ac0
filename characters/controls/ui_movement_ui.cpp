/*
 * Keeps the root object of the battle controls and switches it on or off, ending held touches when
 * it goes off; it also gives the touch-blocking graphic an empty mesh.
 */
#include "characters/controls/ui_movement_ui.h"

#include "characters/controls/block_joystick.h"
#include "characters/controls/fire_joy_stick.h"
#include "characters/controls/joy_stick.h"
#include "characters/controls/mobile_input.h"
#include "characters/controls/throw_joy_stick.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/statics.h"

namespace {
RT_STATIC_RESET(UIMovementUI, { UIMovementUI::ins_.reset(); });
}  // namespace

void UIMovementUI::Awake() { ins_ = this; }

void UIMovementUI::OnDestroy() {
  if (ins_.get() == this) ins_.reset();
}

void UIMovementUI::TrySetActive(bool active) {
  UIMovementUI* root = ins();
  if (!root) return;
  root->gameObject()->SetActive(active);
  // Showing needs no reset, because the controls were already reset when they were hidden. Each
  // control is optional here, as its instance may be null.
  if (active) return;
  if (FireJoyStick* c = FireJoyStick::ins()) c->ResetJoyStick();
  if (ThrowJoyStick* c = ThrowJoyStick::ins()) c->ResetJoyStick();
  if (BlockJoystick* c = BlockJoystick::ins()) c->ResetJoyStick();
  if (JoyStick* c = JoyStick::ins()) c->ResetJoyStick();
  if (JumpBtn* c = JumpBtn::ins()) c->ResetJoyStick();
}

void IsTouchUI::OnPopulateMesh(rt::VertexHelper& vh) const { vh.Clear(); }
