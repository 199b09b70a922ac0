#pragma once
// The shared step of the mode cameras that follow one character's hip in the y-z plane (the
// parkour follow camera and the wild-melee camera): a look-ahead in the running direction, a hold
// after each turn, a vertical dead band, spring smoothing, and a view kept inside the level box.
// The derived camera says where the box comes from and how its first step starts.
#include "characters/cameras/i_follow.h"
#include "runtime/engine/component.h"
#include "runtime/math/vector.h"
#include "runtime/render/camera.h"

class Follow;

class FollowCameraBase : public rt::ScriptBehaviour, public IFollow {
 public:
  rt::ScriptBehaviour* Attach() override { return this; }
  rt::Camera* Camera() override { return _camera.get(); }
  // With a hip, follows it; without, the first character found in the scene (or clears the
  // controller when there is none). Then takes the target's position and the camera's depth.
  void SetHip(TagPlayerHip* hip) override;
  void SetController(PlayerRootScript* controller) override { _controller = controller; }
  // Down sets the lower edge, Right and Left the side edges; Up is ignored.
  void SetEdge(IFollowEdgeEnum edge, float value) override;
  void SetEnable(bool isEnable) override { SetEnabled(isEnable); }

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;

  rt::Ref<rt::Camera> _camera;
  // The plain follower on the same object, switched off while this one drives the camera.
  rt::Ref<Follow> _follow;
  rt::Ref<rt::Transform> _target;
  rt::Ref<PlayerRootScript> _controller;
  // Margins between the view and the side edges and the upper/lower edges.
  float _distanceX = 3;
  float _distanceY = 11;
  // The level box: z from the right edge to the left edge, y from the lower to the upper edge.
  float _levelXMin = 0, _levelXMax = 0, _levelYMin = 0, _levelYMax = 0;
  // The allowed camera centre (z and y), computed each step.
  float _xMin = 0, _xMax = 0, _yMin = 0, _yMax = 0;
  // The depth (world x) the camera keeps.
  float _offsetZ = 0;
  rt::Vector3 _lastTargetPosition;
  float _currentVelocityZ = 0;
  float _currentVelocityY = 0;
  // Smoothing times, seconds: z and y.
  rt::Vector2 _defaultSmoothTime{0.3f, 0.4f};
  float _cameraSmoothTime_z = 0.5f;
  float _cameraSmoothTime_y = 0.4f;
  // Factor on the z smoothing time while the camera is far from the look-ahead point.
  float _turnSpeedScale = 1;
  // Look-ahead distance in z.
  float _headDistance = 2;
  // Least z movement of the target in one step for the look-ahead.
  float MoveTrigger = 0.1f;
  // z distance the target must run after a turn before the camera follows in z.
  float MinValueZ = 2;
  // Vertical dead band.
  float MinValueY = 2;
  rt::Vector3 smoothPos;
  // 0 not yet known, 1 facing right, -1 facing left.
  int _lastLook = 0;
  // z distance the target moved since its last turn.
  float _sideMoveDelta = 0;
  // Distance from the look-ahead point beyond which _turnSpeedScale applies.
  float _passDis = 2;

 protected:
  // The side travel the first known facing starts with.
  virtual float FirstSideMoveDelta() const { return 0; }
  // True while the camera must not move yet this step.
  virtual bool Waiting() { return false; }
  // One step of `dt` seconds.
  void Step(float dt);
};
