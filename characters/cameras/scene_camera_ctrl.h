#pragma once
// The scene camera switch: a full-screen panel makes the scene's cameras render nothing and
// closing it restores them. Each scene with cameras holds one SceneCameraCtrl; SceneCameraMgr
// (made on first use, kept across scenes) knows the current scene's.
#include <map>
#include <vector>

#include "foundation/core/singleton.h"
#include "runtime/engine/component.h"
#include "runtime/engine/fwd.h"

class SceneCameraCtrl : public rt::ScriptBehaviour {
 public:
  static constexpr const char* MAINCAMERA_TAG = "MainCamera";
  static SceneCameraCtrl* ins() { return ins_.get(); }

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // The cached main camera; else the engine's main camera; else the camera of the object tagged
  // "MainCamera". The result is cached.
  rt::Camera* MainCamera();
  // true: each stored camera gets its culling mask back; false: mask 0. Cameras stay enabled.
  void SetCameraEnable(bool value);

  // From the template.
  std::vector<rt::Ref<rt::Camera>> sceneCameras;
  // A camera object's instance id to its culling mask at start.
  std::map<int, int> cameraDict;
  rt::Ref<rt::Camera> m_MainCamera;

 private:
  static inline rt::Ref<SceneCameraCtrl> ins_;
  friend struct SceneCameraReset;
};

class SceneCameraMgr : public SingletonBehavior<SceneCameraMgr> {
 public:
  // SetCameraEnable on the current scene's switch, if any.
  void SetCamerasState(bool value);

  bool isInit = false;
  rt::Ref<SceneCameraCtrl> cameraCtrl;
};
