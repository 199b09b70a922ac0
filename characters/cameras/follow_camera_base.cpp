/*
 * Drives a camera from physics steps. SetHip picks the target and SetEdge fills the level box;
 * each Step then turns the box into limits for the view centre, works out the wanted y and z from
 * the target's motion and the character's facing, smooths towards them and clamps the result. The
 * smoothing velocities, the last facing and the travel since the last turn carry over between
 * steps, so the order inside Step matters.
 */
#include "characters/cameras/follow_camera_base.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "characters/body/player_root_script.h"
#include "characters/body/tags.h"
#include "characters/cameras/follow.h"
#include "characters/combat/player_info.h"
#include "runtime/engine/game_object.h"
#include "runtime/engine/time.h"
#include "runtime/engine/transform.h"
#include "runtime/math/math.h"
#include "runtime/render/camera.h"

namespace {

// The allowed centre range along one axis of a box [lo, hi] for a view of `view` with `margin`;
// the box's middle when the view is as wide as the box or wider.
void Bounds(float lo, float hi, float view, float margin, float& outMin, float& outMax) {
  if (view >= std::fabs(hi - lo)) {
    outMin = outMax = (lo + hi) / 2;
    return;
  }
  outMin = lo + view / 2 + margin;
  outMax = hi - view / 2 - margin;
}

// Accepts the limits in either order, since margins can push the minimum above the maximum: 13 and
// 9 still clamp to the range 9 to 13.
float ClampEitherWay(float v, float a, float b) { return rt::Math::Clamp(v, std::min(a, b), std::max(a, b)); }

}  // namespace

void FollowCameraBase::Awake() { _camera = GetComponent<rt::Camera>(); }

void FollowCameraBase::Start() {
  if (!_camera) _camera = GetComponent<rt::Camera>();
  _follow = GetComponent<Follow>();
  if (Follow* f = _follow.get()) f->SetEnabled(false);
}

void FollowCameraBase::SetHip(TagPlayerHip* hip) {
  if (hip) {
    // The controller is left as it was; SetController supplies it separately.
    _target = hip->transform();
  } else if (auto* any = rt::FindObjectOfType<PlayerRootScript>(); any && any->hip) {
    _target = any->hip->transform();
    _controller = any;
  } else {
    // The previous _target is kept here, so a camera that had one goes on following it.
    _controller.reset();
  }
  if (rt::Transform* t = _target.get()) {
    _lastTargetPosition = t->position();
    _offsetZ = (transform()->position() - t->position()).x;
  }
}

void FollowCameraBase::SetEdge(IFollowEdgeEnum edge, float value) {
  switch (edge) {
    case IFollowEdgeEnum::Down:
      _levelYMin = value;
      break;
    case IFollowEdgeEnum::Right:
      _levelXMin = value;
      break;
    case IFollowEdgeEnum::Left:
      _levelXMax = value;
      break;
    case IFollowEdgeEnum::Up:
      break;
  }
}

void FollowCameraBase::FixedUpdate() { Step(rt::Time::fixedDeltaTime()); }

void FollowCameraBase::Step(float dt) {
  rt::Transform* target = _target.get();
  // Waiting is asked only once there is a target.
  if (!target || Waiting()) return;
  rt::Transform* self = transform();
  const rt::Vector3 t = target->position();
  const rt::Vector3 cam = self->position();
  rt::Camera* camera = _camera.get();
  if (camera) {
    const float h = 2 * camera->orthographicSize();
    const float w = h * camera->aspect();
    // Recomputed each step, so changed edges, camera size or aspect take effect at once.
    Bounds(_levelXMin, _levelXMax, w, _distanceX, _xMin, _xMax);
    Bounds(_levelYMin, _levelYMax, h, _distanceY, _yMin, _yMax);
  }
  PlayerRootScript* controller = _controller.get();
  const float moved = t.z - _lastTargetPosition.z;
  if (controller) {
    const int look = controller->isLookRightNow ? 1 : -1;
    // The first known facing starts with the travel chosen by the derived camera; a later turn
    // restarts at 0, so z holds until the target has covered more than MinValueZ.
    if (_lastLook == 0) {
      _lastLook = look;
      _sideMoveDelta = FirstSideMoveDelta();
    } else if (look != _lastLook) {
      _lastLook = look;
      _sideMoveDelta = 0;
    } else {
      // Absolute movement is summed, so steps back and forth without a turn add up too.
      _sideMoveDelta += std::fabs(moved);
    }
  } else {
    _sideMoveDelta = 0;
  }
  _cameraSmoothTime_z = _defaultSmoothTime.x;
  _cameraSmoothTime_y = _defaultSmoothTime.y;
  float wantZ = t.z;
  // A target at z 5 that moved 0.15 this step is aimed at as 7 with the defaults; below 0.1 the
  // aim is the target itself.
  if (std::fabs(moved) >= MoveTrigger) wantZ += _headDistance * (moved > 0 ? 1.0f : -1.0f);
  // With a camera at y 1.5 and a band of 2, a target at y 3 leaves the height alone, while one at
  // y 4 becomes the new aim.
  const float wantY = std::fabs(t.y - cam.y) > MinValueY ? t.y : cam.y;
  // The hold after a turn overrides the look-ahead chosen above.
  if (!(_sideMoveDelta > MinValueZ)) wantZ = cam.z;
  if (_lastLook != 0) {
    const float ahead = _lastLook == -1 ? t.z + _headDistance : t.z - _headDistance;
    if (std::fabs(cam.z - ahead) > _passDis) _cameraSmoothTime_z = _defaultSmoothTime.x * _turnSpeedScale;
  }
  // Comes last so that step status 0 aims straight at the target, cancelling both the look-ahead
  // and the hold.
  if (controller && controller->info && controller->info->stepStatus == 0) wantZ = t.z;
  constexpr float kNoLimit = std::numeric_limits<float>::infinity();
  smoothPos =
      rt::Vector3(_offsetZ, rt::Math::SmoothDamp(cam.y, wantY, _currentVelocityY, _cameraSmoothTime_y, kNoLimit, dt),
                  rt::Math::SmoothDamp(cam.z, wantZ, _currentVelocityZ, _cameraSmoothTime_z, kNoLimit, dt));
  // Clamped after smoothing, so the view stays in the box whatever the spring does; a perspective
  // camera is not clamped.
  if (camera && camera->orthographic()) {
    smoothPos.y = ClampEitherWay(smoothPos.y, _yMin, _yMax);
    smoothPos.z = ClampEitherWay(smoothPos.z, _xMin, _xMax);
  }
  self->SetPosition(smoothPos);
  // Steps that return early skip this, so the first step after a wait sees the whole distance
  // moved meanwhile.
  _lastTargetPosition = t;
}
