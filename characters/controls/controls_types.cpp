// Reflection of the battle controls.
#include "characters/controls/block_joystick.h"
#include "characters/controls/btn_cancel_fire.h"
#include "characters/controls/fire_joy_stick.h"
#include "characters/controls/joy_stick.h"
#include "characters/controls/mobile_input.h"
#include "characters/controls/movement_ui.h"
#include "characters/controls/throw_joy_stick.h"
#include "characters/controls/ui_movement_ui.h"
#include "runtime/engine/type_registry.h"

// An empty body registers the type and its base but lists no fields. The object references that
// the builder fills in for the controls are not listed below either.
RT_TYPE(MobileInput, rt::ScriptBehaviour) {}
RT_TYPE(JumpBtn, rt::ScriptBehaviour) {}
RT_TYPE(UIMovementUI, rt::ScriptBehaviour) {}
RT_TYPE(BtnCancelFire, rt::ScriptBehaviour) {}
RT_TYPE(Button1, rt::Selectable) {}
// Its base is a graphic, unlike that of the scripts around it, which is what lets it serve as a
// control's touch area.
RT_TYPE(IsTouchUI, rt::MaskableGraphic) {}
RT_TYPE(JoyStick, rt::ScriptBehaviour) {
  using J = JoyStick;
  // The string and the member pointer are written separately, so renaming a member leaves the
  // registered name as it was.
  t.Field("mRadius", &J::mRadius);
  t.Field("FixedBackGround", &J::FixedBackGround);
  t.Field("criticalValue", &J::criticalValue);
  t.Field("noXAngle", &J::noXAngle);
  t.Field("noYAngle", &J::noYAngle);
}
RT_TYPE(FireJoyStick, rt::ScriptBehaviour) {
  using F = FireJoyStick;
  // Two of these change behaviour more than size: FixedBackGround false moves the control to each
  // press, and HideWhenNotTouch true stops the icon from following the held weapon.
  t.Field("mRadius", &F::mRadius);
  t.Field("FixedBackGround", &F::FixedBackGround);
  t.Field("HideWhenNotTouch", &F::HideWhenNotTouch);
  t.Field("cancelFireArea", &F::cancelFireArea);
  t.Field("fireForwardArea", &F::fireForwardArea);
}
RT_TYPE(ThrowJoyStick, rt::ScriptBehaviour) {
  using T = ThrowJoyStick;
  // Several names repeat those of FireJoyStick, but the two classes have separate members, so a
  // field added to one has to be registered for the other by itself.
  t.Field("mRadius", &T::mRadius);
  t.Field("FixedBackGround", &T::FixedBackGround);
  t.Field("HideWhenNotTouch", &T::HideWhenNotTouch);
  t.Field("cancelFireArea", &T::cancelFireArea);
  t.Field("throwForwardArea", &T::throwForwardArea);
  t.Field("throwForwardUpAngle", &T::throwForwardUpAngle);
}
RT_TYPE(BlockJoystick, rt::ScriptBehaviour) {
  t.Field("mRadius", &BlockJoystick::mRadius);
  t.Field("FixedBackGround", &BlockJoystick::FixedBackGround);
  // LoadConfig overwrites this in Awake when the shield table is loaded, so a value set before
  // then lasts only without the table. The running cooldown, cd, is not registered.
  t.Field("config_cd", &BlockJoystick::config_cd);
}
RT_TYPE(MovementUIMgr, rt::ScriptBehaviour) {
  using M = MovementUIMgr;
  t.Field("Icons", &M::Icons);
  t.Field("Change", &M::Change);
  t.Field("ChangeSizeSlider", &M::ChangeSizeSlider);
  t.Field("ChangeAlphaSlider", &M::ChangeAlphaSlider);
  t.Field("ResetButton", &M::ResetButton);
  t.Field("SaveButton", &M::SaveButton);
  t.Field("ExitButton", &M::ExitButton);
  // Methods are registered by name next to the fields, again with the string apart from the
  // member.
  t.Method("CancelSelectUI", &M::CancelSelectUI);
}
RT_TYPE(MovementUIAdjustment, rt::ScriptBehaviour) {
  using A = MovementUIAdjustment;
  t.Field("SelectIndex", &A::SelectIndex);
  t.Field("TouchArea", &A::TouchArea);
  t.Field("Sprites", &A::Sprites);
  t.Field("boundaryY", &A::boundaryY);
  t.Field("yrange", &A::yrange);
}
RT_TYPE(MovementUIBg, rt::ScriptBehaviour) {}
RT_TYPE(SetMovementUIMgr, rt::ScriptBehaviour) { t.Method("SetPos", &SetMovementUIMgr::SetPos); }
RT_TYPE(SetMovementUIPos, rt::ScriptBehaviour) { t.Field("MyIndex", &SetMovementUIPos::MyIndex); }
RT_TYPE(SetJoystickAlpha, rt::ScriptBehaviour) {}
