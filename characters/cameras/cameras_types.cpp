// Reflection of the camera components.
#include "characters/body/player_root_script.h"
#include "characters/cameras/auto_fixed_camera_size.h"
#include "characters/cameras/follow.h"
#include "characters/cameras/parkou_camera.h"
#include "characters/cameras/scene_camera_ctrl.h"
#include "characters/cameras/target_turn.h"
#include "runtime/engine/type_registry.h"

// Registers the camera components with the type registry, each under rt::ScriptBehaviour. A listed
// field pairs a name string with a member pointer, so renaming a member means changing the pointer
// while the string can stay. Types with an empty body register no fields. For Follow, offset_z and
// offset_y are left out; SetOffset supplies them at run time.
RT_TYPE(Follow, rt::ScriptBehaviour) {
  t.Field("target", &Follow::target);
  t.Field("ignoreRotation", &Follow::ignoreRotation);
  t.Field("y", &Follow::y);
}
RT_TYPE(AutoFixedCameraSize, rt::ScriptBehaviour) {}
RT_TYPE(TouchPad, rt::ScriptBehaviour) {}
RT_TYPE(TargetTurn, rt::ScriptBehaviour) {
  t.Field("m_MoveSpeed", &TargetTurn::m_MoveSpeed);
  t.Field("m_TurnSpeed", &TargetTurn::m_TurnSpeed);
  t.Field("m_TurnSmoothing", &TargetTurn::m_TurnSmoothing);
  t.Field("m_TouchPad", &TargetTurn::m_TouchPad);
}
RT_TYPE(SceneCameraCtrl, rt::ScriptBehaviour) { t.Field("sceneCameras", &SceneCameraCtrl::sceneCameras); }
RT_TYPE(SceneCameraMgr, rt::ScriptBehaviour) {}
// These are the tuning values FollowCameraBase::Step works with: view margins, smoothing times,
// look-ahead, and the thresholds that decide when the camera moves.
RT_TYPE(ParkouCamera, rt::ScriptBehaviour) {
  t.Field("_distanceX", &ParkouCamera::_distanceX);
  t.Field("_distanceY", &ParkouCamera::_distanceY);
  t.Field("_defaultSmoothTime", &ParkouCamera::_defaultSmoothTime);
  t.Field("_turnSpeedScale", &ParkouCamera::_turnSpeedScale);
  t.Field("_headDistance", &ParkouCamera::_headDistance);
  t.Field("MoveTrigger", &ParkouCamera::MoveTrigger);
  t.Field("MinValueZ", &ParkouCamera::MinValueZ);
  t.Field("MinValueY", &ParkouCamera::MinValueY);
  t.Field("_passDis", &ParkouCamera::_passDis);
}
RT_TYPE(ParkourCameraSlider, rt::ScriptBehaviour) { t.Field("factor_slider", &ParkourCameraSlider::factor_slider); }
RT_TYPE(ParkourCameraFollowCharacter, rt::ScriptBehaviour) {
  t.Field("damping", &ParkourCameraFollowCharacter::damping);
}
