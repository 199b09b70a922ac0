/*
 * Blanks a scene's cameras and brings them back by swapping their culling masks. Start records the
 * masks that SetCameraEnable later looks up, so a call made before Start changes no camera.
 * Requests arrive through SceneCameraMgr::cameraCtrl, which the first Start sets and the
 * scene-loaded handler then moves to the newly active scene's component.
 */
#include "characters/cameras/scene_camera_ctrl.h"

#include "runtime/engine/game_object.h"
#include "runtime/engine/scene.h"
#include "runtime/engine/statics.h"
#include "runtime/render/camera.h"

struct SceneCameraReset {
  static void Run() { SceneCameraCtrl::ins_.reset(); }
};
RT_STATIC_RESET(SceneCameraCtrl, { SceneCameraReset::Run(); });

void SceneCameraCtrl::Awake() { ins_ = this; }

void SceneCameraCtrl::OnDestroy() {
  // Another instance may already have taken ins_ in its Awake; testing first keeps that one
  // registered.
  if (ins_.get() == this) ins_.reset();
}

void SceneCameraCtrl::Start() {
  for (const auto& ref : sceneCameras)
    if (rt::Camera* c = ref.get()) cameraDict[c->gameObject()->GetInstanceID()] = c->cullingMask();
  if (rt::GameObject* tagged = rt::GameObject::FindWithTag(MAINCAMERA_TAG))
    m_MainCamera = tagged->GetComponent<rt::Camera>();
  SceneCameraMgr* mgr = SceneCameraMgr::Instance();
  // The flag sits on the manager, so a later scene's Start stops here and the handler isn't added
  // twice.
  if (mgr->isInit) return;
  mgr->isInit = true;
  mgr->cameraCtrl = this;
  // Registered once per run: after each scene load the active scene's switch becomes current.
  rt::SceneManager::AddSceneLoaded([](rt::Scene, rt::LoadSceneMode) {
    SceneCameraMgr* m = SceneCameraMgr::HasInstance() ? SceneCameraMgr::Instance() : nullptr;
    if (!m) return;
    // Only root objects are searched; with no switch among them, cameraCtrl keeps its earlier
    // value.
    for (rt::GameObject* root : rt::SceneManager::GetActiveScene().GetRootGameObjects())
      if (auto* ctrl = root->GetComponent<SceneCameraCtrl>()) {
        m->cameraCtrl = ctrl;
        return;
      }
  });
}

rt::Camera* SceneCameraCtrl::MainCamera() {
  if (m_MainCamera) return m_MainCamera.get();
  rt::Camera* cam = rt::Camera::main();
  if (!cam)
    if (rt::GameObject* tagged = rt::GameObject::FindWithTag(MAINCAMERA_TAG)) cam = tagged->GetComponent<rt::Camera>();
  m_MainCamera = cam;
  return cam;
}

void SceneCameraCtrl::SetCameraEnable(bool value) {
  for (const auto& ref : sceneCameras) {
    rt::Camera* c = ref.get();
    if (!c) continue;
    auto it = cameraDict.find(c->gameObject()->GetInstanceID());
    if (it != cameraDict.end()) c->SetCullingMask(value ? it->second : 0);
  }
}

void SceneCameraMgr::SetCamerasState(bool value) {
  if (SceneCameraCtrl* c = cameraCtrl.get()) c->SetCameraEnable(value);
}
